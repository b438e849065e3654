// The library's entry points. Every failure inside becomes a result code; nothing escapes.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <map>
#include <memory>

#include "codes.h"
#include "crc.h"
#include "entry_path.h"
#include "extract.h"
#include "lqrui.h"
#include "names.h"
#include "pack.h"
#include "progress.h"
#include "session.h"
#include "textconv.h"
#include "yz1.h"

// extern "C" keeps the names unmangled, and default visibility exports them even when the rest is
// built with hidden visibility.
#define YZ1_EXPORT extern "C" __attribute__((visibility("default")))

using namespace yz1;

namespace {

// Reads the whole file in 64 KiB pieces; it gives nullopt when the file cannot be opened or a read
// fails, and an empty file gives an empty string.
std::optional<std::string> read_response_file(const std::string& path) {
  FileHandle f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!f.valid()) return std::nullopt;
  std::string text;
  char buf[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(f.get(), buf, sizeof buf, &got, nullptr)) return std::nullopt;
    if (got == 0) break;
    text.append(buf, got);
  }
  return text;
}

// A null command line parses as an empty one.
std::variant<Command, CmdlineError> parse(LPCSTR line, bool with_verb) {
  return parse_command(line ? line : "", with_verb, acp_lead_byte, read_response_file);
}

// Error must be caught before std::exception, which it derives from, or every library failure
// would come out as YZ1_ERROR_CORRUPT; in each case the message goes to out.
template <typename Fn>
int guarded(Output& out, Fn fn) {
  try {
    return fn();
  } catch (const Error& e) {
    out.line(e.what());
    return e.code();
  } catch (const std::bad_alloc&) {
    out.line("out of memory");
    return YZ1_ERROR_ENOUGH_MEMORY;
  } catch (const std::exception& e) {
    out.line(e.what());
    return YZ1_ERROR_CORRUPT;
  }
}

// An archive handle: the open archive and the position of its listing.
struct ArchiveHandle {
  std::mutex in_use;  // one call at a time on a handle
  std::string path;
  OpenedArchive archive;
  std::optional<std::string> password;
  std::string pattern;
  // Index of the next entry find_from tests; FindFirst resets it to 0.
  size_t next = 0;
  // Points into the reader's index; the Get*Ex entries read it and return FALSE while it is null.
  const EntryInfo* current = nullptr;
};

std::mutex g_handles_mutex;
// Keyed by the handle's own address, which Yz1OpenArchive hands out as the HARC.
std::map<HARC, std::shared_ptr<ArchiveHandle>> g_handles;

// A handle held for one call: locked, and kept alive until the call returns even when another
// thread closes it meanwhile (the close only takes it out of the table).
class HeldHandle {
 public:
  explicit HeldHandle(HARC h) {
    {
      std::lock_guard<std::mutex> lock(g_handles_mutex);
      auto it = g_handles.find(h);
      if (it != g_handles.end()) handle_ = it->second;
    }
    // The in_use lock is taken after the table lock is released, so a long call on one handle
    // never blocks lookups or closes of other handles.
    if (handle_) lock_ = std::unique_lock<std::mutex>(handle_->in_use);
  }
  explicit operator bool() const { return handle_ != nullptr; }
  ArchiveHandle* operator->() const { return handle_.get(); }
  ArchiveHandle* get() const { return handle_.get(); }

 private:
  std::shared_ptr<ArchiveHandle> handle_;
  std::unique_lock<std::mutex> lock_;
};

// Advances next past every entry it tests, so Yz1FindNext resumes after the last match; info may
// be null when only the position is wanted.
int find_from(ArchiveHandle* a, Yz1IndivisualInfo* info) {
  const auto& entries = a->archive.reader->index().entries;
  while (a->next < entries.size()) {
    const EntryInfo& e = entries[a->next++];
    if (!wildcard_match(a->pattern, e.name)) continue;
    a->current = &e;
    if (info) fill_info(*a->archive.reader, e, info);
    return 0;
  }
  a->current = nullptr;
  return YZ1_ERROR_NO_MORE_ENTRIES;
}

}  // namespace

YZ1_EXPORT int WINAPI Yz1(HWND hwnd, LPCSTR szCmdLine, LPSTR szOutput, DWORD dwSize) {
  Output out;
  int code = guarded(out, [&] {
    auto parsed = parse(szCmdLine, true);
    if (auto* err = std::get_if<CmdlineError>(&parsed)) {
      out.line(err->message);
      return err->code;
    }
    const Command& cmd = std::get<Command>(parsed);
    switch (cmd.verb) {
      case 'x': return run_extract(cmd, out, hwnd);
      case 'c': return run_pack(cmd, out, hwnd);
      case 't': return run_test(cmd, out);
      default: return run_list(cmd, out);
    }
  });
  // The output text is copied even when the command failed, so the caller sees the message guarded
  // wrote.
  out.copy_to(szOutput, dwSize);
  return code;
}

YZ1_EXPORT HARC WINAPI Yz1OpenArchive(HWND hwnd, LPCSTR szFileName, DWORD dwMode) {
  if (!szFileName) return nullptr;
  try {
    auto h = std::make_shared<ArchiveHandle>();
    h->path = szFileName;
    // The index waits for FindFirst, which reports why it cannot be read.
    h->archive = open_archive(h->path, ArchiveReader::IndexLoad::Deferred);
    HARC key = h.get();
    std::lock_guard<std::mutex> lock(g_handles_mutex);
    g_handles.emplace(key, std::move(h));
    return key;
  } catch (...) {
    return nullptr;
  }
}

YZ1_EXPORT int WINAPI Yz1CloseArchive(HARC harc) {
  // Locals are destroyed in reverse order, so this is released after the lock_guard.
  std::shared_ptr<ArchiveHandle> closing;  // freed outside the table's lock, after a call in flight
  std::lock_guard<std::mutex> lock(g_handles_mutex);
  auto it = g_handles.find(harc);
  if (it == g_handles.end()) return YZ1_ERROR_HARC_ISNOT_OPENED;
  closing = std::move(it->second);
  g_handles.erase(it);
  return YZ1_OK;
}

namespace {
// What the password dialog asks for: the archive whose listing last needed a password on this
// thread, and whether a password had been given for it (and was wrong).
thread_local std::string t_asked_archive;
// Per thread, so a listing on another thread cannot change the prompt this thread shows.
thread_local bool t_asked_after_wrong = false;

// The last component of a path, double-byte aware.
std::string file_name_of(const std::string& path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    // A lead byte and the byte after it are skipped together, so a trail byte equal to '\' is not
    // taken for a separator.
    if (IsDBCSLeadByte(BYTE(path[i])) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    if (path[i] == '\\' || path[i] == '/' || path[i] == ':') start = i + 1;
  }
  return path.substr(start);
}
}  // namespace

YZ1_EXPORT int WINAPI Yz1FindFirst(HARC harc, LPCSTR szWildName, Yz1IndivisualInfo* lpSubInfo) {
  HeldHandle a(harc);
  if (!a) return YZ1_ERROR_HARC_ISNOT_OPENED;
  Output ignored;
  int result = guarded(ignored, [&] {
    unlock_archive(*a->archive.reader, a->password);
    // A null or empty pattern lists everything.
    std::string pattern = szWildName && *szWildName ? acp_to_utf8(szWildName) : "*";
    a->pattern = pattern;
    a->next = 0;
    return find_from(a.get(), lpSubInfo);
  });
  if (result == YZ1_ERROR_PASSWORD) {
    t_asked_archive = a->path;
    // True when some password was already tried, either on the handle or by default, so the dialog
    // says it was wrong.
    t_asked_after_wrong = a->password.has_value() || has_default_password();
  }
  return result;
}

YZ1_EXPORT int WINAPI Yz1FindNext(HARC harc, Yz1IndivisualInfo* lpSubInfo) {
  HeldHandle a(harc);
  if (!a) return YZ1_ERROR_HARC_ISNOT_OPENED;
  if (!a->archive.reader->ready()) {
    // Answers YZ1_ERROR_PASSWORD directly, without calling unlock_archive again.
    if (a->archive.reader->encrypted()) return YZ1_ERROR_PASSWORD;
    // An index that FindFirst could not load: the same reason again.
    Output ignored;
    return guarded(ignored, [&] {
      unlock_archive(*a->archive.reader, a->password);
      return find_from(a.get(), lpSubInfo);
    });
  }
  return find_from(a.get(), lpSubInfo);
}

YZ1_EXPORT int WINAPI Yz1ExtractMem(HWND hwnd, LPCSTR szCmdLine, LPBYTE szBuffer, DWORD dwSize, int32_t* lpTime,
                                    LPWORD lpwAttr, LPDWORD lpdwWriteSize) {
  Output ignored;
  // Zeroed first, so any failure below reports nothing written.
  if (lpdwWriteSize) *lpdwWriteSize = 0;
  return guarded(ignored, [&] {
    auto parsed = parse(szCmdLine, false);
    if (auto* err = std::get_if<CmdlineError>(&parsed)) return err->code;
    Command cmd = std::get<Command>(parsed);
    // A leading verb is tolerated: "x archive name".
    if (cmd.files.size() == 2 && cmd.archive.size() == 1) {
      // Without a verb, the parser takes a one-letter verb as the archive: "x a.yz1 doc.txt" gives
      // archive "x" and files {a.yz1, doc.txt}, which this shifts to archive a.yz1 and files
      // {doc.txt}.
      cmd.archive = cmd.files[0];
      cmd.files.erase(cmd.files.begin());
    }
    if (cmd.files.size() != 1) return int(YZ1_ERROR_COMMAND_NAME);
    OpenedArchive a = open_archive(cmd.archive);
    ArchiveReader& reader = *a.reader;
    unlock_archive(reader, cmd.password);
    std::string wanted = acp_to_utf8(cmd.files[0]);
    // The request is converted to UTF-8 with '/' separators before it is matched against the index
    // names.
    std::replace(wanted.begin(), wanted.end(), '\\', '/');
    const EntryInfo* found = nullptr;
    // Only file entries count, and only names as long as the request, so the first same-length
    // name that wildcard_match accepts is taken.
    for (const EntryInfo& e : reader.index().entries)
      if (e.type == kTypeFile && e.name.size() == wanted.size() && wildcard_match(wanted, e.name)) {
        found = &e;
        break;
      }
    if (!found) return int(YZ1_ERROR_NOT_FIND_FILE);
    // Copies at most dwSize bytes, and nothing without a buffer: an entry of 100 bytes with dwSize
    // 40 gives 40 bytes, *lpdwWriteSize 40 and YZ1_ERROR_MORE_DATA.
    uint64_t n = std::min<uint64_t>(found->size, szBuffer ? dwSize : 0);
    reader.seek(found->data_offset);
    if (n) reader.read(szBuffer, size_t(n));
    // The stored CRC covers the whole entry, so only a complete copy is checked.
    if (n == found->size && crc32_update(0, szBuffer, size_t(n)) != found->crc)
      throw Error(YZ1_ERROR_CORRUPT, "entry damaged");
    if (lpdwWriteSize) *lpdwWriteSize = DWORD(n);
    if (lpwAttr) *lpwAttr = WORD(found->attributes);
    if (lpTime) {
      // Seconds since 1970-01-01 UTC.
      FILETIME ft = entry_write_time(*found);
      // 116444736000000000 is the count of 100 ns FILETIME ticks from 1601 to 1970; earlier times
      // give 0.
      uint64_t v = uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
      *lpTime = v >= 116444736000000000ull ? int32_t((v - 116444736000000000ull) / 10000000ull) : 0;
    }
    return n == found->size ? int(YZ1_OK) : int(YZ1_ERROR_MORE_DATA);
  });
}

YZ1_EXPORT BOOL WINAPI Yz1CheckArchive(LPCSTR szFileName, int iMode) {
  if (!szFileName) return FALSE;
  Command cmd;
  cmd.verb = 't';
  cmd.archive = szFileName;
  Output ignored;
  // Runs the same test as the t verb and reports only whether it succeeded.
  return guarded(ignored, [&] { return run_test(cmd, ignored); }) == YZ1_OK;
}

YZ1_EXPORT BOOL WINAPI Yz1SetOwnerWindowEx(HWND hwnd, YZ1_PROGRESS_PROC lpArcProc) {
  return set_owner(hwnd, lpArcProc);
}

YZ1_EXPORT BOOL WINAPI Yz1KillOwnerWindowEx(HWND hwnd) { return kill_owner(hwnd); }

namespace {
// field picks which stored time to return; 0 means the entry has none, which gives FALSE.
BOOL time_of(HARC harc, FILETIME* out, uint64_t EntryInfo::*field) {
  HeldHandle a(harc);
  if (!a || !a->current || !out) return FALSE;
  uint64_t v = a->current->*field;
  if (v == 0) return FALSE;
  out->dwLowDateTime = DWORD(v);
  out->dwHighDateTime = DWORD(v >> 32);
  return TRUE;
}
}  // namespace

YZ1_EXPORT BOOL WINAPI Yz1GetWriteTimeEx(HARC harc, FILETIME* lpftLastWriteTime) {
  return time_of(harc, lpftLastWriteTime, &EntryInfo::write_time);
}

YZ1_EXPORT BOOL WINAPI Yz1GetCreateTimeEx(HARC harc, FILETIME* lpftCreationTime) {
  return time_of(harc, lpftCreationTime, &EntryInfo::create_time);
}

YZ1_EXPORT BOOL WINAPI Yz1GetAccessTimeEx(HARC harc, FILETIME* lpftLastAccessTime) {
  return time_of(harc, lpftLastAccessTime, &EntryInfo::access_time);
}

YZ1_EXPORT BOOL WINAPI Yz1GetOriginalSizeEx(HARC harc, int64_t* lpllSize) {
  // Needs a current entry from Yz1FindFirst or Yz1FindNext.
  HeldHandle a(harc);
  if (!a || !a->current || !lpllSize) return FALSE;
  *lpllSize = int64_t(a->current->size);
  return TRUE;
}

YZ1_EXPORT BOOL WINAPI Yz1GetCompressedSizeEx(HARC harc, int64_t* lpllSize) {
  HeldHandle a(harc);
  if (!a || !a->current || !lpllSize) return FALSE;
  *lpllSize = int64_t(packed_size(a->archive.reader->index(), *a->current));
  return TRUE;
}

YZ1_EXPORT int WINAPI Yz1GetArchiveType(LPCSTR szFileName) {
  if (!szFileName) return YZ1_TYPE_NONE;
  try {
    // Any failure to open, including a file that is not an archive, gives YZ1_TYPE_NONE.
    OpenedArchive a = open_archive(szFileName);
    return a.reader->encrypted() ? YZ1_TYPE_PROTECTED : YZ1_TYPE_PLAIN;
  } catch (...) {
    return YZ1_TYPE_NONE;
  }
}

YZ1_EXPORT int WINAPI Yz1SetDefaultPassword(HARC harc, LPCSTR szPassword) {
  std::optional<std::string> pw;
  // A null or empty password clears it.
  if (szPassword && *szPassword) pw = szPassword;
  // A null handle sets the default instead of a handle's own password.
  if (!harc) {
    set_default_password(pw);
    return YZ1_OK;
  }
  HeldHandle a(harc);
  if (!a) return YZ1_ERROR_HARC_ISNOT_OPENED;
  a->password = pw;
  return YZ1_OK;
}

YZ1_EXPORT int WINAPI Yz1PasswordDialog(HWND hwnd, LPSTR szBuffer, DWORD dwSize) {
  if (!szBuffer || dwSize == 0) return -1;
  // Names the archive the last listing on this thread needed a password for.
  std::string text;
  // When no listing on this thread needed a password, the prompt text stays empty.
  if (!t_asked_archive.empty()) {
    text = "Enter the password for \"" + arcnames::printable_name(file_name_of(t_asked_archive)) + "\":";
    if (t_asked_after_wrong) text = "The password is wrong.\n" + text;
  }
  // The buffer size is clamped to fit an int, and any negative result becomes -1.
  int n = LqrPromptPasswordEx(hwnd, "Password", text.c_str(), szBuffer, int(std::min<DWORD>(dwSize, 0x7FFFFFFF)));
  return n < 0 ? -1 : n;
}
