#include "extract.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "codes.h"
#include "decode_ahead.h"
#include "names.h"
#include "progress.h"
#include "session.h"
#include "textconv.h"
#include "winfile.h"

namespace yz1 {

namespace {

constexpr uint64_t kProgressStep = 1 << 20;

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

// Deletes the temporary file unless it was renamed into place.
class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  ~TempFile() {
    file.close();
    if (!committed_) DeleteFileA(path_.c_str());
  }
  const std::string& path() const { return path_; }
  void committed() { committed_ = true; }
  FileHandle file;

 private:
  std::string path_;
  bool committed_ = false;
};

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

std::string strip_trailing_backslash(std::string s) {
  while (s.size() > 1 && s.back() == '\\' && !(s.size() == 3 && s[1] == ':')) s.pop_back();
  return s;
}

std::vector<Planned> plan(const ArchiveReader& reader, const Command& cmd, Output& out) {
  std::vector<std::string> patterns;
  for (const std::string& f : cmd.files) patterns.push_back(acp_to_utf8(f));
  std::vector<Planned> planned;
  bool unsafe = false;
  for (const EntryInfo& e : reader.index().entries) {
    if (!selected(patterns, e)) continue;
    std::vector<std::string> parts = safe_components(e.name);
    bool ok = !parts.empty() && (e.type == kTypeFile || e.type == kTypeDirectory);
    Planned p{&e, {}};
    for (const std::string& c : parts) {
      std::optional<std::string> acp = utf8_to_acp_exact(c);
      if (!acp || acp->empty()) {
        ok = false;
        break;
      }
      p.parts.push_back(*acp);
    }
    if (!ok) {
      out.line("unsafe entry name: " + display_name(e));
      unsafe = true;
      continue;
    }
    if (cmd.extract_paths == 1) {
      if (e.type == kTypeDirectory) continue;
      p.parts.erase(p.parts.begin(), p.parts.end() - 1);
    }
    planned.push_back(std::move(p));
  }
  // One hostile name makes the whole archive suspect: nothing is written.
  if (unsafe) throw Error(YZ1_ERROR_UNSAFE_NAME, "archive holds names that would leave the destination folder");
  return planned;
}

// Writes one file entry through a temporary file; returns false when the receiver of the
// progress messages asked to stop.
bool extract_file(const ArchiveReader& reader, DecodeAhead& data, const Planned& p, const std::string& base,
                  bool overwrite, Folders& folders, Progress& progress, Output& out, int& result) {
  const EntryInfo& e = *p.entry;
  folders.make(base, p.parts, p.parts.size() - 1);
  std::string dir = base;
  for (size_t i = 0; i + 1 < p.parts.size(); ++i) dir = join_path(dir, p.parts[i]);
  std::string final_path = join_path(dir, p.parts.back());
  DWORD existing = folders.attributes(dir, final_path);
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

  TempFile tmp(temp_name_in(dir, "~yz1"));
  tmp.file.reset(CreateFileA(tmp.path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!tmp.file.valid()) throw Error(YZ1_ERROR_TMP_OPEN, "cannot create a file in " + (dir.empty() ? "." : dir));
  uint64_t done = 0, reported = 0;
  uint32_t crc = 0;
  for (bool last = false; !last;) {
    Piece piece = data.next();
    last = piece.last;
    if (piece.size > e.size - done) throw Error(YZ1_ERROR_CORRUPT, "data of " + display_name(e) + " damaged");
    crc = piece.crc;
    if (!write_all(tmp.file.get(), piece.data.get(), piece.size))
      throw Error(YZ1_ERROR_CANNOT_WRITE, "cannot write " + final_path);
    done += piece.size;
    if (done - reported >= kProgressStep && done < e.size) {
      reported = done;
      if (progress.send(YZ1_STATE_INPROCESS, done)) return false;
    }
  }
  if (done != e.size || crc != e.crc) throw Error(YZ1_ERROR_CORRUPT, "data of " + display_name(e) + " damaged");
  FILETIME write = entry_write_time(e), create{}, access{};
  create.dwLowDateTime = DWORD(e.create_time);
  create.dwHighDateTime = DWORD(e.create_time >> 32);
  access.dwLowDateTime = DWORD(e.access_time);
  access.dwHighDateTime = DWORD(e.access_time >> 32);
  SetFileTime(tmp.file.get(), e.create_time ? &create : nullptr, e.access_time ? &access : nullptr, &write);
  if (!tmp.file.close()) throw Error(YZ1_ERROR_CANNOT_WRITE, "cannot write " + final_path);
  if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesA(final_path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!MoveFileExA(tmp.path().c_str(), final_path.c_str(), MOVEFILE_REPLACE_EXISTING))
    throw Error(YZ1_ERROR_CANNOT_WRITE, "cannot write " + final_path);
  tmp.committed();
  folders.wrote(final_path);
  DWORD keep = e.attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                               FILE_ATTRIBUTE_ARCHIVE);
  // A new file already reads as archive; only other bits need storing.
  if (keep & ~DWORD(FILE_ATTRIBUTE_ARCHIVE)) SetFileAttributesA(final_path.c_str(), keep);
  out.line("extracted " + final_path);
  return !progress.send(YZ1_STATE_INPROCESS, e.size);
}

}  // namespace

int run_extract(const Command& cmd, Output& out) {
  OpenedArchive a = open_archive(cmd.archive);
  ArchiveReader& reader = *a.reader;
  unlock_archive(reader, cmd.password);
  std::vector<Planned> planned = plan(reader, cmd, out);
  std::string base = strip_trailing_backslash(cmd.base_dir);
  Folders folders;
  folders.make_base(base);
  Progress progress;
  if (progress.send(YZ1_STATE_OPEN, 0)) return YZ1_ERROR_USER_CANCEL;
  int result = YZ1_OK;
  Output quiet;
  Output& lines = cmd.quiet ? quiet : out;
  std::vector<Span> spans;
  for (const Planned& p : planned)
    if (p.entry->type != kTypeDirectory) spans.push_back(Span{p.entry->data_offset, p.entry->size});
  // From here until it is gone, the decoding threads share the reader.
  DecodeAhead data(reader, std::move(spans));
  for (const Planned& p : planned) {
    if (p.entry->type == kTypeDirectory) {
      folders.make(base, p.parts, p.parts.size());
      continue;
    }
    if (!extract_file(reader, data, p, base, cmd.overwrite, folders, progress, lines, result)) {
      out.line("stopped by the owner window");
      return YZ1_ERROR_USER_CANCEL;
    }
  }
  progress.send(YZ1_STATE_END, 0);
  return result;
}

int run_test(const Command& cmd, Output& out) {
  OpenedArchive a = open_archive(cmd.archive);
  ArchiveReader& reader = *a.reader;
  unlock_archive(reader, cmd.password);
  const std::vector<EntryInfo>& entries = reader.index().entries;
  std::vector<Span> spans;
  for (const EntryInfo& e : entries) spans.push_back(Span{e.data_offset, e.size});
  DecodeAhead data(reader, std::move(spans));
  for (const EntryInfo& e : entries) {
    uint64_t done = 0;
    Piece piece;
    do {
      piece = data.next();
      done += piece.size;
    } while (!piece.last);
    if (done != e.size || piece.crc != e.crc) throw Error(YZ1_ERROR_CORRUPT, "data of " + display_name(e) + " damaged");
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
    out.line(std::to_string(e.size) + " " + attrs + " " + display_name(e));
  }
  return YZ1_OK;
}

}  // namespace yz1
