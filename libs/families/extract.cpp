#include "extract.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

#include "codes.h"
#include "entry_path.h"
#include "family.h"
#include "names.h"
#include "progress.h"
#include "reader.h"
#include "replace_batch.h"
#include "winfile.h"

namespace arcfam {

namespace {

constexpr char kTempStem[] = "~ar";

struct Planned {
  std::string dest;    // full code-page path
  EntryInfo info;
};

// Where the entry goes, or nothing when it is not wanted; throws when its name may not be written.
std::optional<Planned> plan(const Request& r, archive_entry* e) {
  EntryInfo info = describe(e);
  if (info.root && info.directory) return std::nullopt;
  if (info.link)
    throw Error(ARC_ERROR_UNSAFE_NAME,
                "refused: " + arcnames::printable_name(info.name) + " is a link or a device; nothing was extracted");
  arcnames::EntryPath path = entry_path(info);
  if (!path.ok())
    throw Error(ARC_ERROR_UNSAFE_NAME, "refused: unsafe name " + arcnames::printable_name(info.name) + " (" +
                                           path.refusal + "); nothing was extracted");
  if (!selected(r, info)) return std::nullopt;
  if (info.directory && !r.keep_paths) return std::nullopt;
  // libarchive decrypts only ZIP entries: a 7z or RAR one would fail half-way.
  if (info.encrypted && family().kind != Kind::Zip)
    throw Error(ARC_ERROR_NOT_SUPPORT, "refused: " + arcnames::printable_name(info.name) +
                                           " is encrypted, which this library cannot decrypt (a password does not "
                                           "help); nothing was extracted");
  std::string dest = r.base_dir;
  if (r.keep_paths) {
    for (const std::string& part : path.parts) dest = join_path(dest, part);
  } else {
    dest = join_path(dest, path.parts.back());
  }
  // The file's temporary name beside it may be the longer path.
  size_t chars = arcnames::path_chars(full_path(dest));
  if (!info.directory)
    chars = std::max(chars, chars - arcnames::path_chars(path.parts.back()) +
                                arcfiles::ReplaceBatch::temp_name_chars(kTempStem));
  if (chars > arcnames::kMaxPathChars)
    throw Error(ARC_ERROR_UNSAFE_NAME, "refused: path too long for " + arcnames::printable_name(info.name) +
                                           "; nothing was extracted");
  return Planned{std::move(dest), std::move(info)};
}

// Folders known to be there, each looked at once per extraction, and those this extraction made.
struct Folders {
  std::set<std::string> known;
  std::vector<std::string> made;
  // Removes the folders made, innermost first (they hold nothing once the batch is discarded).
  void remove_made() {
    for (auto it = made.rbegin(); it != made.rend(); ++it) RemoveDirectoryA(it->c_str());
    made.clear();
  }
};

void make_folders(const std::string& folder, Folders& folders) {
  if (folder.empty() || folders.known.count(folder)) return;
  DWORD a = GetFileAttributesA(folder.c_str());
  if (a != INVALID_FILE_ATTRIBUTES) {
    if (a & FILE_ATTRIBUTE_DIRECTORY) {
      folders.known.insert(folder);
      return;
    }
    throw Error(ARC_ERROR_MAKEDIRECTORY, "cannot create folder " + folder + ": a file has that name");
  }
  std::string parent = parent_of(folder);
  if (!parent.empty() && parent != folder && parent.back() != ':') make_folders(parent, folders);
  if (CreateDirectoryA(folder.c_str(), nullptr))
    folders.made.push_back(folder);
  else if (GetLastError() != ERROR_ALREADY_EXISTS)
    throw Error(ARC_ERROR_MAKEDIRECTORY, "cannot create folder " + folder);
  folders.known.insert(folder);
}

FILETIME filetime(uint64_t t) {
  FILETIME f;
  f.dwLowDateTime = static_cast<DWORD>(t);
  f.dwHighDateTime = static_cast<DWORD>(t >> 32);
  return f;
}

// Writes the current entry's data into the batch, to take dest's place; false when stopped.
bool write_entry(Reader& reader, const Planned& p, Folders& folders, arcfiles::ReplaceBatch& batch,
                 Progress& progress) {
  std::string folder = parent_of(p.dest);
  make_folders(folder, folders);
  HANDLE file = batch.begin(folder, p.dest);
  if (file == INVALID_HANDLE_VALUE)
    throw Error(ARC_ERROR_CANNOT_WRITE, "cannot create a temporary file in " + (folder.empty() ? "." : folder));
  uint64_t done = 0, reported = 0;
  bool stopped = false;
  bool in_hole = false;  // the file ends in a hole not yet given its length
  // Data beyond the declared size is damage; stopping here keeps a lying header from filling
  // the disk before the format's own check at the entry's end.
  auto within_size = [&](uint64_t size) {
    if (p.info.size_known && size > uint64_t(p.info.size) - done)
      throw Error(ARC_ERROR_CORRUPT, p.dest + ": the entry holds more data than its header declares");
  };
  auto advanced = [&](uint64_t size) {
    done += size;
    if (done - reported >= (1u << 20)) {
      reported = done;
      if (progress.send(ARC_STATE_INPROCESS, done)) {
        stopped = true;
        return false;
      }
    }
    return true;
  };
  reader.read_data(
      [&](const void* data, size_t size) {
        within_size(size);
        if (!write_all(file, data, size)) throw Error(ARC_ERROR_CANNOT_WRITE, "cannot write " + p.dest);
        in_hole = false;
        return advanced(size);
      },
      [&](uint64_t size) {
        // A hole of a sparse entry is left unwritten, as it was on the disk it came from.
        within_size(size);
        LARGE_INTEGER move;
        move.QuadPart = static_cast<LONGLONG>(size);
        if (!SetFilePointerEx(file, move, nullptr, FILE_CURRENT))
          throw Error(ARC_ERROR_CANNOT_WRITE, "cannot write " + p.dest);
        in_hole = true;
        return advanced(size);
      });
  if (!stopped && in_hole && !SetEndOfFile(file)) throw Error(ARC_ERROR_CANNOT_WRITE, "cannot write " + p.dest);
  if (stopped) {
    batch.drop();
    return false;
  }
  FILETIME write = filetime(p.info.mtime), access = filetime(p.info.atime), create = filetime(p.info.ctime);
  if (p.info.mtime)
    SetFileTime(file, p.info.ctime ? &create : nullptr, p.info.atime ? &access : nullptr, &write);
  DWORD keep = p.info.attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  if (!batch.finish(keep)) throw Error(ARC_ERROR_CANNOT_WRITE, "cannot write " + batch.failed_target());
  return !progress.send(ARC_STATE_INPROCESS, done);
}

// Extracts the wanted entries into the batch in one reading of the archive (a second reading
// would decode a compressed stream twice); ARC_ERROR_USER_CANCEL when stopped. `whole` is set
// while a failure would condemn the whole archive: a refused entry, or any damage in a tar
// archive, whose only checksums (gzip's, bzip2's) cover the stream, so a file decoded before
// the damage was noticed may hold part of it. ZIP, 7z and CAB check each entry or block.
int extract_entries(const Request& r, Reader& reader, Folders& folders, arcfiles::ReplaceBatch& batch,
                    Progress& progress, Output& out, bool& whole) {
  const bool stream_checksum = family().kind == Kind::Tar;
  int result = ARC_OK;
  whole = stream_checksum;
  while (archive_entry* e = reader.next()) {
    whole = true;
    std::optional<Planned> planned = plan(r, e);
    whole = stream_checksum;
    if (!planned) continue;
    const Planned& p = *planned;
    progress.entry(p.info, p.info.name, p.dest);
    if (progress.send(ARC_STATE_BEGIN, 0)) return ARC_ERROR_USER_CANCEL;
    if (p.info.directory) {
      make_folders(p.dest, folders);
      continue;
    }
    // A file of this run that still waits for its rename counts as there.
    DWORD existing = batch.holds(p.dest) ? DWORD(FILE_ATTRIBUTE_ARCHIVE) : GetFileAttributesA(p.dest.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES) {
      if (existing & FILE_ATTRIBUTE_DIRECTORY)
        throw Error(ARC_ERROR_CANNOT_WRITE, "cannot write " + p.dest + ": a folder has that name");
      if (r.skip_existing) continue;
      if (!r.overwrite) {
        out.line("kept existing " + p.dest);
        result = ARC_ERROR_ALREADY_EXIST;
        continue;
      }
    }
    try {
      if (!write_entry(reader, p, folders, batch, progress)) return ARC_ERROR_USER_CANCEL;
    } catch (const Error& e) {
      // The reader's message names the archive; this names the entry.
      if (e.code() == ARC_ERROR_CORRUPT || e.code() == ARC_ERROR_UNEXPECTED_EOF)
        out.line("damaged, not extracted: " + arcnames::printable_name(p.info.name));
      throw;
    }
  }
  whole = true;
  reader.finish();
  whole = false;
  return result;
}

}  // namespace

int extract(const Request& r, Output& out, HWND caller) {
  // Only the library's own progress window needs the total before the first entry; for a
  // compressed stream that costs a reading of its own.
  uint64_t total = 0;
  if (caller && !r.quiet)
    for (const EntryInfo& e : list_archive(r.archive, r.password))
      if (!e.directory && !e.link && selected(r, e)) total += static_cast<uint64_t>(std::max<int64_t>(e.size, 0));
  Folders folders;
  if (!r.base_dir.empty()) make_folders(full_path(r.base_dir.substr(0, r.base_dir.size() - 1)), folders);
  Reader reader(r.archive, r.password);
  Progress progress(caller, r, total);
  // Every file waits under its temporary name until the whole archive was read: a name refused
  // late in the archive still leaves nothing behind, not even the folders. Whatever was complete
  // when the extraction stops otherwise (a damaged entry, a cancel) is put in place, and the
  // file being written is removed.
  arcfiles::ReplaceBatch batch(
      kTempStem, [&](const std::string& target) { out.line("extracted " + target); }, false);
  bool whole = false;
  try {
    int result = extract_entries(r, reader, folders, batch, progress, out, whole);
    batch.drop();
    if (!batch.commit()) throw Error(ARC_ERROR_CANNOT_WRITE, "cannot write " + batch.failed_target());
    if (result != ARC_ERROR_USER_CANCEL) progress.send(ARC_STATE_END, 0);
    return result;
  } catch (const Error&) {
    batch.drop();
    if (whole) {
      batch.discard();
      folders.remove_made();
    } else {
      batch.commit();
    }
    throw;
  } catch (...) {
    batch.drop();
    batch.commit();
    throw;
  }
}

bool check(const std::string& archive, bool quick) {
  try {
    Reader reader(archive, std::nullopt);
    while (reader.next())
      if (!quick) reader.check_data();
    return true;
  } catch (const Error&) {
    return false;
  }
}

namespace {
bool same_name(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] == '/' ? '\\' : a[i], y = b[i] == '/' ? '\\' : b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}
}  // namespace

int extract_to_memory(const Request& r, BYTE* buffer, DWORD size, int32_t* time, WORD* attr, DWORD* written) {
  if (written) *written = 0;
  if (r.files.size() != 1) throw Error(ARC_ERROR_COMMAND_NAME, "one entry name expected");
  std::string wanted = r.files[0];
  // The ZIP driver's name filter: "[-]" for a leading '-', "[[]" for '['.
  if (wanted.rfind("[-]", 0) == 0) wanted = "-" + wanted.substr(3);
  for (size_t at; (at = wanted.find("[[]")) != std::string::npos;) wanted.replace(at, 3, "[");
  Reader reader(r.archive, r.password);
  while (archive_entry* e = reader.next()) {
    EntryInfo info = describe(e);
    if (info.directory || info.link || !same_name(info.name, wanted)) continue;
    DWORD filled = 0;
    bool more = false;
    reader.read_data([&](const void* data, size_t n) {
      size_t room = size - filled;
      size_t take = std::min(room, n);
      if (take) std::memcpy(buffer + filled, data, take);
      filled += static_cast<DWORD>(take);
      if (take < n) more = true;
      return !more;
    });
    if (written) *written = filled;
    if (time) *time = static_cast<int32_t>(archive_entry_mtime(e));
    if (attr) *attr = static_cast<WORD>(info.attributes);
    return more ? ARC_ERROR_MORE_DATA : ARC_OK;
  }
  return ARC_ERROR_NOT_FIND_FILE;
}

}  // namespace arcfam
