// The library's entry points, named by the family's prefix. Every failure inside becomes a
// result code; nothing escapes.
#include <archive.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>

#include "arcabi.h"
#include "cmdline.h"
#include "codes.h"
#include "create.h"
#include "extract.h"
#include "family.h"
#include "names.h"
#include "progress.h"
#include "reader.h"
#include "textconv.h"
#include "utf8locale.h"

// Exported with C names and default visibility, so callers can find the entry points by name.
#define ARC_EXPORT extern "C" __attribute__((visibility("default")))
#define ARC_CAT2(a, b) a##b
#define ARC_CAT(a, b) ARC_CAT2(a, b)
// Pasting in two steps lets LQR_PREFIX expand first, so ARC_ENTRY(OpenArchive) becomes the prefix
// followed by OpenArchive.
#define ARC_ENTRY(suffix) ARC_CAT(LQR_PREFIX, suffix)

using namespace arcfam;

namespace {

// Reads a response file whole, 64 KiB at a time; returns nothing when the file cannot be opened or
// a read fails, so partial text is never used.
std::optional<std::string> read_response_file(const std::string& path) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string text;
  char buf[65536];
  bool ok = true;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(f, buf, sizeof buf, &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    text.append(buf, got);
  }
  CloseHandle(f);
  if (!ok) return std::nullopt;
  return text;
}

// Runs an entry point's work and turns exceptions into a result code and an output line: an Error
// keeps its own code, running out of memory gives ARC_ERROR_ENOUGH_MEMORY, and any other standard
// exception gives ARC_ERROR_CORRUPT.
template <typename Fn>
int guarded(Output& out, Fn fn) {
  try {
    return fn();
  } catch (const Error& e) {
    out.line(e.what());
    return e.code();
  } catch (const std::bad_alloc&) {
    out.line("out of memory");
    return ARC_ERROR_ENOUGH_MEMORY;
  } catch (const std::exception& e) {
    out.line(e.what());
    return ARC_ERROR_CORRUPT;
  }
}

void give_output(const Output& out, LPSTR buffer, DWORD size) {
  // Output goes back only when the caller gave a buffer with room, and copy_field bounds it by
  // size.
  if (buffer && size > 0) copy_field(buffer, size, out.text);
}

// An archive handle: its listing and the position in it.
struct ArchiveHandle {
  // Listed once when the archive is opened; later searches walk this copy, not the file.
  std::vector<EntryInfo> entries;
  std::string pattern;
  // Index of the next entry to test, which is already past the last match.
  size_t next = 0;
  // Entry returned by the last successful find, or null after a search ran out; the Get...Ex calls
  // read it.
  const EntryInfo* current = nullptr;
};

std::mutex g_handles_mutex;
// Every live handle; a HARC that is not in this set is rejected instead of being dereferenced.
std::set<ArchiveHandle*> g_handles;

ArchiveHandle* lookup(HARC h) {
  std::lock_guard<std::mutex> lock(g_handles_mutex);
  auto it = g_handles.find(static_cast<ArchiveHandle*>(h));
  return it == g_handles.end() ? nullptr : *it;
}

void fill(const EntryInfo& e, TIndivisualInfo* info) {
  // Only the library's part of the structure is zeroed.
  std::memset(info, 0, IndivisualInfoLibraryPart);
  info->OriginalSize = static_cast<DWORD>(std::min<int64_t>(e.size, 0xFFFFFFFFll));
  info->CompressedSize = static_cast<DWORD>(std::min<int64_t>(e.compressed, 0xFFFFFFFFll));
  // Ratio is the compressed size per mille of the original: 250 compressed bytes of 1000 give 250.
  // It is capped at 0xFFFF and is 0 for an empty entry.
  info->Ratio = static_cast<WORD>(e.size ? std::min<int64_t>(e.compressed * 1000 / e.size, 0xFFFF) : 0);
  // A zero time means unknown and leaves DosDate and DosTime at zero; otherwise the UTC time is
  // turned into local DOS date and time.
  if (e.mtime) {
    FILETIME utc{static_cast<DWORD>(e.mtime), static_cast<DWORD>(e.mtime >> 32)}, local{};
    WORD date = 0, time = 0;
    if (FileTimeToLocalFileTime(&utc, &local) && FileTimeToDosDateTime(&local, &date, &time)) {
      info->DosDate = date;
      info->DosTime = time;
    }
  }
  copy_field(info->FileName, sizeof info->FileName, e.name);
  attribute_text(e.attributes, info->Attribute);
  copy_field(info->Mode, sizeof info->Mode, family().mode);
}

int find_from(ArchiveHandle* a, TIndivisualInfo* info) {
  // Only the ZIP family treats brackets in patterns as special.
  const bool brackets = family().kind == Kind::Zip;
  while (a->next < a->entries.size()) {
    const EntryInfo& e = a->entries[a->next++];
    // An empty pattern, "*" and "*.*" match every entry.
    if (a->pattern.empty() || a->pattern == "*" || a->pattern == "*.*" || wildcard_match(a->pattern, e.name, brackets)) {
      a->current = &e;
      if (info) fill(e, info);
      return ARC_OK;
    }
  }
  a->current = nullptr;
  return ARC_NO_MORE_ENTRIES;
}

// field picks which of the three times to give; a zero time counts as absent and gives FALSE.
BOOL give_time(HARC h, FILETIME* out, uint64_t EntryInfo::*field) {
  ArchiveHandle* a = lookup(h);
  if (!a || !a->current || !out || !(a->current->*field)) return FALSE;
  out->dwLowDateTime = static_cast<DWORD>(a->current->*field);
  out->dwHighDateTime = static_cast<DWORD>(a->current->*field >> 32);
  return TRUE;
}

bool is_zip_entry() {
#ifdef LQR_ZIP_ENTRY
  return true;
#else
  return false;
#endif
}

}  // namespace

// Parses the command and runs it, then copies the collected output lines into the caller's buffer
// whether it succeeded or not.
ARC_EXPORT int WINAPI LQR_MAIN(HWND hwnd, LPCSTR cmdLine, LPSTR output, DWORD size) {
  Utf8Locale locale;
  Output out;
  int code = guarded(out, [&]() -> int {
    Request r;
    if (auto error = parse_command(cmdLine ? cmdLine : "", true, is_zip_entry(), read_response_file, r)) {
      out.line(error->message);
      return error->code;
    }
    switch (r.op) {
      case Op::Extract:
        // With LQR_ZIP_ENTRY defined, extraction falls through to the not-supported result.
        if (is_zip_entry()) break;
        return extract(r, out, hwnd);
      case Op::Create:
      case Op::Delete:
      case Op::Freshen:
        // The write commands need a family that can write; all others are refused before anything
        // is touched.
        if (!family().writes) {
          out.line(std::string(family().name) + " archives are read only: this library cannot create or change them");
          return ARC_ERROR_NOT_SUPPORT;
        }
        return create(r, out, hwnd);
      case Op::AdjustSfx: {
        // The reader finds the archive behind any stub; nothing inside needs moving.
        Reader reader(r.archive, std::nullopt);
        return ARC_OK;
      }
      default:
        break;
    }
    out.line("this library does not make self-extracting archives or do this command");
    return ARC_ERROR_NOT_SUPPORT;
  });
  give_output(out, output, size);
  return code;
}

// The handle owns a listing made without a password; any failure, including a damaged archive,
// gives null.
ARC_EXPORT HARC WINAPI ARC_ENTRY(OpenArchive)(HWND, LPCSTR fileName, DWORD) {
  Utf8Locale locale;
  if (!fileName) return nullptr;
  try {
    auto a = std::make_unique<ArchiveHandle>();
    a->entries = list_archive(fileName, std::nullopt);
    std::lock_guard<std::mutex> lock(g_handles_mutex);
    g_handles.insert(a.get());
    // Ownership passes to the caller, and CloseArchive deletes the handle.
    return a.release();
  } catch (...) {
    return nullptr;
  }
}

ARC_EXPORT int WINAPI ARC_ENTRY(CloseArchive)(HARC harc) {
  Utf8Locale locale;
  std::lock_guard<std::mutex> lock(g_handles_mutex);
  auto it = g_handles.find(static_cast<ArchiveHandle*>(harc));
  if (it == g_handles.end()) return ARC_ERROR_HARC_ISNOT_OPENED;
  // The handle is deleted while the lock is held, so no other thread can find it in the set
  // meanwhile.
  delete *it;
  g_handles.erase(it);
  return ARC_OK;
}

ARC_EXPORT int WINAPI ARC_ENTRY(FindFirst)(HARC harc, LPCSTR wildName, TIndivisualInfo* info) {
  Utf8Locale locale;
  ArchiveHandle* a = lookup(harc);
  if (!a) return ARC_ERROR_HARC_ISNOT_OPENED;
  // A new search restarts at the first entry with the new pattern; a null pattern matches every
  // entry.
  a->pattern = wildName ? wildName : "";
  a->next = 0;
  return find_from(a, info);
}

ARC_EXPORT int WINAPI ARC_ENTRY(FindNext)(HARC harc, TIndivisualInfo* info) {
  Utf8Locale locale;
  ArchiveHandle* a = lookup(harc);
  if (!a) return ARC_ERROR_HARC_ISNOT_OPENED;
  return find_from(a, info);
}

ARC_EXPORT BOOL WINAPI ARC_ENTRY(GetWriteTimeEx)(HARC harc, FILETIME* t) {
  return give_time(harc, t, &EntryInfo::mtime); }
ARC_EXPORT BOOL WINAPI ARC_ENTRY(GetCreateTimeEx)(HARC harc, FILETIME* t) {
  return give_time(harc, t, &EntryInfo::ctime); }
ARC_EXPORT BOOL WINAPI ARC_ENTRY(GetAccessTimeEx)(HARC harc, FILETIME* t) {
  return give_time(harc, t, &EntryInfo::atime); }

ARC_EXPORT BOOL WINAPI ARC_ENTRY(GetOriginalSizeEx)(HARC harc, int64_t* size) {
  Utf8Locale locale;
  ArchiveHandle* a = lookup(harc);
  if (!a || !a->current || !size) return FALSE;
  *size = a->current->size;
  return TRUE;
}

ARC_EXPORT BOOL WINAPI ARC_ENTRY(GetCompressedSizeEx)(HARC harc, int64_t* size) {
  Utf8Locale locale;
  ArchiveHandle* a = lookup(harc);
  if (!a || !a->current || !size) return FALSE;
  *size = a->current->compressed;
  return TRUE;
}

// Mode 16 and above ask for a quick look (the content tests' probe); otherwise every entry is
// decoded and its checksum verified.
ARC_EXPORT BOOL WINAPI ARC_ENTRY(CheckArchive)(LPCSTR fileName, int mode) {
  Utf8Locale locale;
  if (!fileName) return FALSE;
  return check(fileName, (mode & 16) != 0) ? TRUE : FALSE;
}

ARC_EXPORT int WINAPI ARC_ENTRY(GetArchiveType)(LPCSTR fileName) {
  Utf8Locale locale;
  if (!fileName) return ARC_TYPE_NONE;
  try {
    Reader reader(fileName, std::nullopt);
    if (!reader.next()) return ARC_TYPE_NONE;
    // Families other than tar report only 1, once a first entry can be read.
    if (family().kind != Kind::Tar) return 1;
    // reader.gzip() is asked before libarchive's filter code, and an unknown filter still counts
    // as plain tar.
    if (reader.gzip()) return ARC_TYPE_TGZ;
    switch (archive_filter_code(reader.handle(), 0)) {
      case ARCHIVE_FILTER_NONE: return ARC_TYPE_TAR;
      case ARCHIVE_FILTER_GZIP: return ARC_TYPE_TGZ;
      case ARCHIVE_FILTER_COMPRESS: return ARC_TYPE_TAZ;
      case ARCHIVE_FILTER_BZIP2: return ARC_TYPE_TBZ;
      default: return ARC_TYPE_TAR;
    }
  } catch (...) {
    return ARC_TYPE_NONE;
  }
}

ARC_EXPORT int WINAPI ARC_ENTRY(ExtractMem)(HWND, LPCSTR cmdLine, LPBYTE buffer, DWORD size, int32_t* time,
                                             LPWORD attr, LPDWORD written) {
  // *written starts at 0, so a failure reports nothing copied; a buffer is required unless size is
  // 0, and the collected messages are not given back.
  if (written) *written = 0;
  if (!buffer && size > 0) return ARC_ERROR_COMMAND_NAME;
  Output out;
  return guarded(out, [&]() -> int {
    Request r;
    if (auto error = parse_command(cmdLine ? cmdLine : "", false, false, read_response_file, r)) return error->code;
    return extract_to_memory(r, buffer, size, time, attr, written);
  });
}

ARC_EXPORT BOOL WINAPI ARC_ENTRY(SetOwnerWindowEx)(HWND hwnd, LPARCHIVERPROC proc) {
  Utf8Locale locale;
  return set_owner(hwnd, proc) ? TRUE : FALSE;
}

ARC_EXPORT BOOL WINAPI ARC_ENTRY(KillOwnerWindowEx)(HWND hwnd) { return kill_owner(hwnd) ? TRUE : FALSE; }
