#include "extract.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "codes.h"
#include "decode_ahead.h"
#include "entry_path.h"
#include "fileapi.h"
#include "interrupt.h"
#include "names.h"
#include "progress.h"
#include "replace_batch.h"
#include "session.h"
#include "textconv.h"
#include "winfile.h"

namespace yz1 {

namespace {

constexpr uint64_t kProgressStep = 1 << 20;
constexpr char kTempStem[] = "~yz1";

struct Planned {
  const EntryInfo* entry;
  std::vector<std::string> parts;  // code-page components below the destination folder
};

bool selected(const std::vector<std::string>& patterns, const EntryInfo& e) {
  if (patterns.empty()) return true;
  for (const std::string& p : patterns) {
    if (wildcard_match(p, e.name)) return true;
    // A folder name selects everything below it.
    std::string folder = p;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    if (!folder.empty() && e.name.size() > folder.size() && e.name[folder.size()] == '/' &&
        wildcard_match(folder, e.name.substr(0, folder.size())))
      return true;
  }
  return false;
}

bool is_plain_folder(DWORD attrs) {
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) && !(attrs & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Folders already checked or made in this run, so each is looked at once. In a folder this run
// created, only names this run wrote can exist, which spares a lookup per extracted file.
class Folders {
 public:
  // Creates base\parts[0]\...\parts[count-1], never passing through a link or a file.
  void make(const std::string& base, const std::vector<std::string>& parts, size_t count) {
    std::string path = base;
    for (size_t i = 0; i < count; ++i) {
      std::string parent = path;
      path = join_path(path, parts[i]);
      if (known_.count(path)) continue;
      DWORD attrs = attributes(parent, path);
      if (attrs == INVALID_FILE_ATTRIBUTES) {
        if (CreateDirectoryA(path.c_str(), nullptr)) {
          fresh_.insert(path);
        } else if (!is_plain_folder(GetFileAttributesA(path.c_str()))) {
          throw Error(YZ1_ERROR_MAKEDIRECTORY, "cannot create folder " + path);
        }
      } else if (!is_plain_folder(attrs)) {
        throw Error(YZ1_ERROR_MAKEDIRECTORY, "not a plain folder: " + path);
      }
      known_.insert(path);
      written_.insert(key(path));
    }
  }

  void make_base(const std::string& base) {
    if (base.empty() || is_plain_folder(GetFileAttributesA(base.c_str()))) {
      known_.insert(base);
      return;
    }
    std::string parent = parent_of(base);
    if (!parent.empty() && parent != base) make_base(parent);
    if (CreateDirectoryA(base.c_str(), nullptr))
      fresh_.insert(base);
    else if (!is_plain_folder(GetFileAttributesA(base.c_str())))
      throw Error(YZ1_ERROR_MAKEDIRECTORY, "cannot create folder " + base);
    known_.insert(base);
  }

  DWORD attributes(const std::string& dir, const std::string& path) const {
    if (fresh_.count(dir) && !written_.count(key(path))) return INVALID_FILE_ATTRIBUTES;
    return GetFileAttributesA(path.c_str());
  }
  void wrote(const std::string& path) { written_.insert(key(path)); }

 private:
  // ASCII case folded: a false match only costs a real lookup.
  static std::string key(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  std::set<std::string> known_, fresh_, written_;
};

// Length of the longest path the entry makes: the file itself, or the temporary file beside it.
size_t longest_path_chars(size_t base_chars, const Planned& p) {
  size_t chars = base_chars;
  for (size_t i = 0; i + 1 < p.parts.size(); ++i) chars += 1 + arcnames::path_chars(p.parts[i]);
  size_t last = arcnames::path_chars(p.parts.back());
  if (p.entry->type != kTypeDirectory) last = std::max(last, arcfiles::ReplaceBatch::temp_name_chars(kTempStem));
  return chars + 1 + last;
}

std::vector<Planned> plan(const ArchiveReader& reader, const Command& cmd, const std::string& base, Output& out) {
  std::vector<std::string> patterns;
  for (const std::string& f : cmd.files) patterns.push_back(acp_to_utf8(f));
  std::vector<Planned> planned;
  bool unsafe = false;
  for (const EntryInfo& e : reader.index().entries) {
    if (!selected(patterns, e)) continue;
    // Judged in the code-page form that makes the path, not in the stored UTF-8.
    arcnames::EntryPath path = arcnames::check_utf8_entry_path(e.name);
    if (!path.ok() || (e.type != kTypeFile && e.type != kTypeDirectory)) {
      out.line(std::string("unsafe entry name (") + (path.ok() ? "a link" : path.refusal) + "): " + shown_name(e));
      unsafe = true;
      continue;
    }
    Planned p{&e, std::move(path.parts)};
    if (cmd.extract_paths == 1) {
      if (e.type == kTypeDirectory) continue;
      p.parts.erase(p.parts.begin(), p.parts.end() - 1);
    }
    planned.push_back(std::move(p));
  }
  // One hostile name makes the whole archive suspect: nothing is written.
  if (unsafe) throw Error(YZ1_ERROR_UNSAFE_NAME, "archive holds names that would leave the destination folder");
  // Every path is measured before the first folder is made, so a long name cannot leave a
  // half-made tree behind.
  std::string full_base = without_trailing_backslash(full_path(base.empty() ? "." : base));
  size_t base_chars = arcnames::path_chars(full_base);
  if (ends_with_backslash(full_base, acp_lead_byte)) --base_chars;  // a drive root: "C:\" + "a"
  for (const Planned& p : planned) {
    size_t chars = longest_path_chars(base_chars, p);
    if (chars > arcnames::kMaxPathChars)
      throw Error(YZ1_ERROR_CANNOT_WRITE, "path too long (" + std::to_string(chars) + " characters, at most " +
                                              std::to_string(arcnames::kMaxPathChars) + "): " + shown_name(*p.entry));
  }
  return planned;
}

// Refuses before anything is written when the sizes the index declares cannot fit where they
// go; decoding then holds every entry to its declared size.
void check_free_space(const std::string& base, const std::vector<Planned>& planned) {
  uint64_t need = 0;
  for (const Planned& p : planned)
    if (p.entry->type != kTypeDirectory) need = p.entry->size > UINT64_MAX - need ? UINT64_MAX : need + p.entry->size;
  if (need == 0) return;
  // The destination may not exist yet: ask about the nearest folder that does.
  std::string dir = without_trailing_backslash(full_path(base.empty() ? "." : base));
  while (!is_plain_folder(GetFileAttributesA(dir.c_str()))) {
    std::string parent = parent_of(dir);
    if (parent.empty() || parent == dir) return;
    dir = parent;
  }
  ULARGE_INTEGER free_bytes;
  // When the system cannot tell, the writes themselves will.
  if (!GetDiskFreeSpaceExA(dir.c_str(), &free_bytes, nullptr, nullptr)) return;
  if (need > free_bytes.QuadPart)
    throw Error(YZ1_ERROR_DISK_FULL, "not enough free space in " + dir + ": the archive declares " +
                                         std::to_string(need) + " bytes, " + std::to_string(free_bytes.QuadPart) +
                                         " are free");
}

// Writes one file entry into the batch; returns false when the receiver of the progress
// messages asked to stop.
bool extract_file(const ArchiveReader& reader, DecodeAhead& data, const Planned& p, const std::string& base,
                  bool overwrite, Folders& folders, arcfiles::ReplaceBatch& batch, Progress& progress, Output& out,
                  int& result) {
  const EntryInfo& e = *p.entry;
  folders.make(base, p.parts, p.parts.size() - 1);
  std::string dir = base;
  for (size_t i = 0; i + 1 < p.parts.size(); ++i) dir = join_path(dir, p.parts[i]);
  std::string final_path = join_path(dir, p.parts.back());
  // A file of this run that still waits for its rename counts as there.
  DWORD existing = batch.holds(final_path) ? DWORD(FILE_ATTRIBUTE_ARCHIVE) : folders.attributes(dir, final_path);
  if (existing != INVALID_FILE_ATTRIBUTES) {
    if ((existing & FILE_ATTRIBUTE_DIRECTORY) && !(existing & FILE_ATTRIBUTE_REPARSE_POINT))
      throw Error(YZ1_ERROR_CANNOT_WRITE, "a folder is in the way: " + final_path);
    if (!overwrite) {
      out.line("exists, not replaced: " + final_path);
      if (result == YZ1_OK) result = YZ1_ERROR_ALREADY_EXIST;
      // Its data was decoded ahead; pass over it.
      while (!data.next().last) {
      }
      return true;
    }
  }
  progress.entry(e, display_name(e), final_path, mode_text(reader), packed_size(reader.index(), e));
  if (progress.send(YZ1_STATE_BEGIN, 0)) return false;

  HANDLE file = batch.begin(dir, final_path);
  if (file == INVALID_HANDLE_VALUE) throw Error(YZ1_ERROR_TMP_OPEN, "cannot create a file in " + (dir.empty() ? "." : dir));
  uint64_t done = 0, reported = 0;
  uint32_t crc = 0;
  for (bool last = false; !last;) {
    InterruptGuard::check();
    Piece piece = data.next();
    last = piece.last;
    if (piece.size > e.size - done) throw Error(YZ1_ERROR_CORRUPT, "data of " + shown_name(e) + " damaged");
    crc = piece.crc;
    if (!write_all(file, piece.data.get(), piece.size))
      throw Error(YZ1_ERROR_CANNOT_WRITE, "cannot write " + final_path);
    done += piece.size;
    if (done - reported >= kProgressStep && done < e.size) {
      reported = done;
      if (progress.send(YZ1_STATE_INPROCESS, done)) return false;
    }
  }
  if (done != e.size || crc != e.crc) throw Error(YZ1_ERROR_CORRUPT, "data of " + shown_name(e) + " damaged");
  FILETIME write = entry_write_time(e), create{}, access{};
  create.dwLowDateTime = DWORD(e.create_time);
  create.dwHighDateTime = DWORD(e.create_time >> 32);
  access.dwLowDateTime = DWORD(e.access_time);
  access.dwHighDateTime = DWORD(e.access_time >> 32);
  if (!SetFileTime(file, e.create_time ? &create : nullptr, e.access_time ? &access : nullptr, &write))
    throw Error(YZ1_ERROR_CANNOT_WRITE, "cannot set the times of " + final_path);
  DWORD keep = e.attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                               FILE_ATTRIBUTE_ARCHIVE);
  // A new file already reads as archive; only other bits need storing.
  if (!batch.finish((keep & ~DWORD(FILE_ATTRIBUTE_ARCHIVE)) ? keep : 0))
    throw Error(YZ1_ERROR_CANNOT_WRITE, "cannot write " + batch.failed_target());
  folders.wrote(final_path);
  return !progress.send(YZ1_STATE_INPROCESS, e.size);
}

}  // namespace

int run_extract(const Command& cmd, Output& out, HWND window) {
  InterruptGuard interrupts;  // made first, gone last: the temporary files go before it raises
  OpenedArchive a = open_archive(cmd.archive);
  ArchiveReader& reader = *a.reader;
  unlock_archive(reader, cmd.password);
  std::string base = without_trailing_backslash(cmd.base_dir);
  std::vector<Planned> planned = plan(reader, cmd, base, out);
  check_free_space(base, planned);
  Folders folders;
  folders.make_base(base);
  uint64_t total = 0;
  for (const Planned& p : planned) total += p.entry->type == kTypeDirectory ? 0 : p.entry->size;
  Progress progress(window, cmd, total);
  if (progress.send(YZ1_STATE_OPEN, 0)) return YZ1_ERROR_USER_CANCEL;
  int result = YZ1_OK;
  Output quiet;
  Output& lines = cmd.quiet ? quiet : out;
  std::vector<Span> spans;
  for (const Planned& p : planned)
    if (p.entry->type != kTypeDirectory) spans.push_back(Span{p.entry->data_offset, p.entry->size});
  // Files go in place a batch at a time; whatever was complete when the extraction stops (an
  // error, a cancel, a signal) is still put in place, and the file being written is removed.
  arcfiles::ReplaceBatch batch(kTempStem, [&](const std::string& target) { lines.line("extracted " + target); });
  auto commit = [&] {
    if (!batch.commit()) throw Error(YZ1_ERROR_CANNOT_WRITE, "cannot write " + batch.failed_target());
  };
  // From here until it is gone, the decoding threads share the reader.
  DecodeAhead data(reader, std::move(spans));
  bool damaged = false;
  try {
    for (const Planned& p : planned) {
      if (p.entry->type == kTypeDirectory) {
        folders.make(base, p.parts, p.parts.size());
        continue;
      }
      try {
        if (!extract_file(reader, data, p, base, cmd.overwrite, folders, batch, progress, lines, result)) {
          batch.drop();
          commit();
          out.line("stopped by the owner window");
          return YZ1_ERROR_USER_CANCEL;
        }
      } catch (const Error& e) {
        // Blocks decode independently: a damaged entry is left unwritten (its temporary file is
        // gone) and the others are still extracted.
        if (e.code() != YZ1_ERROR_CORRUPT) throw;
        batch.drop();
        data.skip_span();
        out.line("damaged, not extracted: " + shown_name(*p.entry));
        damaged = true;
      }
    }
    commit();
  } catch (...) {
    batch.drop();
    batch.commit();
    throw;
  }
  progress.send(YZ1_STATE_END, 0);
  return damaged ? int(YZ1_ERROR_CORRUPT) : result;
}

int run_test(const Command& cmd, Output& out) {
  OpenedArchive a = open_archive(cmd.archive);
  ArchiveReader& reader = *a.reader;
  unlock_archive(reader, cmd.password);
  const std::vector<EntryInfo>& entries = reader.index().entries;
  std::vector<Span> spans;
  for (const EntryInfo& e : entries) spans.push_back(Span{e.data_offset, e.size});
  DecodeAhead data(reader, std::move(spans));
  // As extraction does, every entry is tested and each damaged one named.
  size_t damaged = 0;
  for (const EntryInfo& e : entries) {
    uint64_t done = 0;
    Piece piece;
    try {
      do {
        piece = data.next();
        done += piece.size;
      } while (!piece.last);
    } catch (const Error& error) {
      if (error.code() != YZ1_ERROR_CORRUPT) throw;
      data.skip_span();
      done = UINT64_MAX;
    }
    if (done != e.size || piece.crc != e.crc) {
      out.line("damaged: " + shown_name(e));
      ++damaged;
    }
  }
  if (damaged) {
    out.line(std::to_string(damaged) + " damaged in " + cmd.archive);
    return YZ1_ERROR_CORRUPT;
  }
  out.line("no errors in " + cmd.archive);
  return YZ1_OK;
}

int run_list(const Command& cmd, Output& out) {
  OpenedArchive a = open_archive(cmd.archive);
  ArchiveReader& reader = *a.reader;
  unlock_archive(reader, cmd.password);
  for (const EntryInfo& e : reader.index().entries) {
    char attrs[8];
    attribute_text(e.attributes | (e.type == kTypeDirectory ? FILE_ATTRIBUTE_DIRECTORY : 0), attrs);
    out.line(std::to_string(e.size) + " " + attrs + " " + shown_name(e));
  }
  return YZ1_OK;
}

}  // namespace yz1
