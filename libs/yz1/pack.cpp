/*
 * Packs files into a new archive. Collector first turns the named files, or the whole base folder,
 * into a list of items. It skips links, names the code page cannot hold, and the archive itself,
 * and keeps the first item for each stored name, ignoring case. run_pack then writes each item
 * through ArchiveWriter into a temporary file in the archive's folder, reading files in 1 MiB
 * pieces and reporting progress. After finishing, it commits that file to the archive name.
 * TempArchive deletes the temporary file on any early return or throw.
 */
#include "pack.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>

#include "codes.h"
#include "entry_path.h"
#include "interrupt.h"
#include "names.h"
#include "progress.h"
#include "textconv.h"
#include "winfile.h"
#include "writer.h"

namespace yz1 {

namespace {

// One ReadFile fills at most this buffer; progress for an entry is sent at most once per
// kProgressStep bytes read.
constexpr size_t kReadBuffer = 1 << 20;
constexpr uint64_t kProgressStep = 1 << 20;
constexpr int kWorkers = 2;

// The find data captured while collecting supplies every size, time and attribute later stored;
// the file is not queried again.
struct Item {
  std::string disk_path;
  std::string stored;  // code page, '\' separators
  WIN32_FIND_DATAA fd;
};

class Collector {
 public:
  Collector(const Command& cmd, std::string archive_full, Output& out)
      : cmd_(cmd), archive_full_(std::move(archive_full)), out_(out) {}

  // Relative names are joined to base; a name that is absolute or climbs with ".." is still read
  // from its real path but stored under its last component.
  void add_name(const std::string& base, const std::string& name) {
    std::string rel = name;
    std::replace(rel.begin(), rel.end(), '/', '\\');
    rel = without_trailing_backslash(rel);
    bool absolute = rel.starts_with("\\") || (rel.size() > 1 && rel[1] == ':');
    std::string path = absolute ? rel : join_path(base, rel);
    // Names outside the base folder keep only their last component.
    if (absolute || rel == ".." || rel.starts_with("..\\") || rel.find("\\..\\") != std::string::npos ||
        rel.ends_with("\\.."))
      rel = last_component(rel);
    while (rel.starts_with(".\\")) rel.erase(0, 2);
    std::string rel_dir = parent_of(rel);
    // With a wildcard, each match is stored as rel_dir plus the found name; without one, the name
    // as given is stored.
    bool wild = last_component(rel).find_first_of("*?") != std::string::npos;
    WIN32_FIND_DATAA fd;
    // A name that matches nothing throws instead of being skipped, so a mistyped name stops the
    // whole run.
    HANDLE h = FindFirstFileA(path.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) throw Error(YZ1_ERROR_NOT_FIND_FILE, "no such file: " + arcnames::printable_name(path));
    std::string disk_dir = parent_of(path);
    do {
      std::string n = fd.cFileName;
      if (n == "." || n == "..") continue;
      add_found(join_path(disk_dir, n), wild ? join_path(rel_dir, n) : rel, fd);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }

  // Adds every entry of dir under the stored prefix rel_dir; add_found calls back here for
  // subfolders, so the tree is walked depth first.
  void walk(const std::string& dir, const std::string& rel_dir) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(join_path(dir, "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      // Nothing is dropped silently: a folder that exists but cannot be read is named.
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND && error != ERROR_NO_MORE_FILES)
        out_.line("folder cannot be read, skipped: " + arcnames::printable_name(dir));
      return;
    }
    do {
      std::string n = fd.cFileName;
      if (n == "." || n == "..") continue;
      add_found(join_path(dir, n), join_path(rel_dir, n), fd);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }

  std::vector<Item> items;

 private:
  // Returns what follows parent_of's part, with leading backslashes removed, or the whole path
  // when that is empty.
  static std::string last_component(const std::string& p) {
    std::string parent = parent_of(p);
    std::string rest = p.substr(parent.size());
    while (rest.starts_with("\\")) rest.erase(0, 1);
    return rest.empty() ? p : rest;
  }

  void add_found(const std::string& disk, const std::string& rel, const WIN32_FIND_DATAA& fd) {
    // Links are never followed or stored: extraction could not recreate them safely anyway.
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      out_.line("link skipped: " + disk);
      return;
    }
    // '?' stands for a character the code page lacks: the file cannot be opened by this name.
    if (std::string_view(fd.cFileName).find('?') != std::string_view::npos) {
      out_.line("name not in the code page, skipped: " + arcnames::printable_name(disk));
      return;
    }
    std::string full = full_path(disk);
    // Compares full paths without case, so the existing archive of that name is never packed into
    // its own replacement.
    if (lstrcmpiA(full.c_str(), archive_full_.c_str()) == 0) return;
    bool dir = fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    // With pack_paths 0 names are flattened: folders become no entries of their own but are still
    // walked, and of two files with the same name only the first found is kept.
    std::string stored = cmd_.pack_paths == 0 ? last_component(rel) : rel;
    if (!(dir && cmd_.pack_paths == 0)) {
      std::string key = stored;
      for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
      // seen_ holds the lowercased stored names, so "A.TXT" after "a.txt" is dropped.
      if (seen_.insert(key).second) items.push_back({disk, stored, fd});
    }
    if (dir) walk(disk, rel);
  }

  const Command& cmd_;
  std::string archive_full_;
  Output& out_;
  std::set<std::string> seen_;
};

// Joins the two 32-bit halves into one 64-bit count.
uint64_t filetime_value(const FILETIME& ft) { return uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime; }

EntryInfo entry_for(const Item& it, std::string name) {
  EntryInfo e;
  e.name = std::move(name);
  // Only these five attribute bits are kept; all others are dropped.
  e.attributes = it.fd.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                           FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE);
  e.write_time = filetime_value(it.fd.ftLastWriteTime);
  e.create_time = filetime_value(it.fd.ftCreationTime);
  e.access_time = filetime_value(it.fd.ftLastAccessTime);
  FILETIME local;
  // The MS-DOS stamp comes from the local form of the last write time; if a conversion fails, the
  // DOS fields keep EntryInfo's defaults.
  if (FileTimeToLocalFileTime(&it.fd.ftLastWriteTime, &local)) FileTimeToDosDateTime(&local, &e.dos_date, &e.dos_time);
  return e;
}

// Deletes the unfinished archive unless it was renamed into place.
struct TempArchive {
  std::string path;
  FileHandle file;
  bool committed = false;
  // The handle is closed before the delete: the file was opened with no sharing, so a delete while
  // it was open would fail.
  ~TempArchive() {
    file.close();
    if (!committed) DeleteFileA(path.c_str());
  }
};

}  // namespace

int run_pack(const Command& cmd, Output& out, HWND window) {
  InterruptGuard interrupts;  // made first, gone last: the unfinished archive goes before it raises
  std::string archive_full = full_path(cmd.archive);
  std::string base = without_trailing_backslash(cmd.base_dir);
  Collector collector(cmd, archive_full, out);
  // With no names given, everything below the base folder (or the current folder) is stored
  // relative to it.
  if (cmd.files.empty())
    collector.walk(base.empty() ? "." : base, "");
  else
    for (const std::string& f : cmd.files) collector.add_name(base, f);

  TempArchive tmp;
  // The temporary file lies in the archive's folder; CREATE_NEW makes creation fail, and throw, if
  // that name already exists.
  tmp.path = temp_name_in(parent_of(archive_full), "~yz1");
  tmp.file.reset(CreateFileA(tmp.path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!tmp.file.valid()) throw Error(YZ1_ERROR_TMP_OPEN, "cannot create a file beside " + cmd.archive);
  FileSink sink(tmp.file.get());
  WriterOptions options;
  options.level = cmd.effective_level();
  // Worker threads are asked for only when compressing; level 0 stores bytes unchanged.
  options.workers = options.level > 0 ? kWorkers : 0;
  if (cmd.block_mib) options.block_size = cmd.block_mib << 20;
  if (cmd.password) options.password = acp_to_utf8(*cmd.password);
  // Key cost 0 selects the lighter key-derivation limits; otherwise the writer's own defaults
  // stay.
  if (cmd.key_cost == 0) {
    options.ops_limit = kLightOpsLimit;
    options.mem_limit = kLightMemLimit;
  }
  ArchiveWriter writer(sink, options);
  uint64_t total = 0;
  // The sizes from the find data give the byte total that progress is measured against.
  for (const Item& it : collector.items) total += uint64_t(it.fd.nFileSizeHigh) << 32 | it.fd.nFileSizeLow;
  Progress progress(window, cmd, total);
  // A cancel here returns before anything is written, and TempArchive removes the empty file.
  if (progress.send(YZ1_STATE_OPEN, 0)) return YZ1_ERROR_USER_CANCEL;
  std::vector<uint8_t> buf(kReadBuffer);
  for (const Item& it : collector.items) {
    // The stored name is converted to UTF-8 with '/' separators before the path check, the form
    // extraction will check again.
    std::string name = acp_to_utf8(it.stored);
    std::replace(name.begin(), name.end(), '\\', '/');
    // Stored only when extraction would take it: the same check, on the same code-page form.
    if (!arcnames::check_utf8_entry_path(name).ok()) {
      out.line("name cannot be stored safely, skipped: " + arcnames::printable_name(it.disk_path));
      continue;
    }
    EntryInfo e = entry_for(it, name);
    if (it.fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      writer.add_directory(e);
      continue;
    }
    FileHandle in(CreateFileA(it.disk_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in.valid()) throw Error(YZ1_ERROR_CANNOT_READ, "cannot read " + arcnames::printable_name(it.disk_path));
    e.size = uint64_t(it.fd.nFileSizeHigh) << 32 | it.fd.nFileSizeLow;
    progress.entry(e, it.disk_path, it.stored, options.level ? "zstd" : "store", 0);
    if (progress.send(YZ1_STATE_BEGIN, 0)) return YZ1_ERROR_USER_CANCEL;
    writer.begin_entry(e);
    uint64_t done = 0, reported = 0;
    for (;;) {
      // An interrupt throws here; the temporary archive is removed as the stack unwinds.
      InterruptGuard::check();
      DWORD got = 0;
      if (!ReadFile(in.get(), buf.data(), DWORD(buf.size()), &got, nullptr))
        throw Error(YZ1_ERROR_CANNOT_READ, "cannot read " + arcnames::printable_name(it.disk_path));
      if (got == 0) break;
      writer.write(buf.data(), got);
      done += got;
      // With 1 MiB reads each full read reaches the step, so a 3 MiB file sends INPROCESS at 1, 2
      // and 3 MiB.
      if (done - reported >= kProgressStep) {
        reported = done;
        if (progress.send(YZ1_STATE_INPROCESS, done)) return YZ1_ERROR_USER_CANCEL;
      }
    }
    writer.end_entry();
    if (!cmd.quiet) out.line("added " + arcnames::printable_name(it.stored));
  }
  writer.finish();
  sink.flush();
  // committed is set only after a successful commit, so every earlier failure leaves no file
  // behind.
  if (!commit_file(tmp.file, tmp.path, archive_full)) throw Error(YZ1_ERROR_CANNOT_WRITE, "cannot write " + cmd.archive);
  tmp.committed = true;
  // The answer to END is ignored: the archive is already in place.
  progress.send(YZ1_STATE_END, 0);
  out.line(std::to_string(writer.entry_count()) + " entries written to " + cmd.archive);
  return YZ1_OK;
}

}  // namespace yz1
