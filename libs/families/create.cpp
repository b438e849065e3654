/*
 * Builds a new archive from files on disk, or rewrites an existing one to add, freshen or remove
 * entries. Collector walks the request's patterns under base_dir and yields Items. create then
 * hands them to write_cab for CAB (only when LQR_WITH_GCAB is defined), or to Writer, a libarchive
 * writer for ZIP, tar and 7-Zip, after copying over the old entries that stay. All output goes to
 * a TempFile in the archive's folder, which is committed over the archive only after writing
 * finished without error or cancel. FileProgress limits per-file reports to one per MiB plus the
 * file's end.
 */
#include "create.h"

#include <archive.h>
#include <archive_entry.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#ifdef LQR_WITH_GCAB
#include <libgcab.h>

#include "gio_winfile.h"
#endif

#include "codes.h"
#include "family.h"
#include "names.h"
#include "progress.h"
#include "reader.h"
#include "textconv.h"
#include "winfile.h"

namespace arcfam {

namespace {

// A file or folder to store: where it is, and its name in the archive ('\' between parts).
struct Item {
  // Full path on disk (base_dir joined with the name); this is what is opened to read the data.
  std::string path;
  // Name to store, relative to base_dir with '\' separators, or the bare file name when paths are
  // not kept; also the key for duplicates and for matching stored entries.
  std::string name;
  bool directory = false;
  uint64_t size = 0;
  // Last write time in FILETIME ticks, taken from the directory listing rather than from the
  // opened file.
  FILETIME mtime{};
  DWORD attributes = 0;
};

// Only '*' and '?' count as wildcards; a leaf without them names one file or folder that must
// exist.
bool has_wildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Turns the request's patterns into Items appended to the caller's vector; seen_ keeps each stored
// name once across all patterns, so overlapping patterns add nothing twice.
class Collector {
 public:
  Collector(const Request& r, std::vector<Item>& items) : r_(r), items_(items) {}

  // Splits a pattern at its last separator: for "docs\*.txt" folder is "docs" and leaf "*.txt";
  // for "*.txt" folder is empty and the leaf starts at 0.
  void pattern(const std::string& pattern) {
    std::string folder = parent_of(pattern);
    std::string leaf = pattern.substr(folder.empty() ? 0 : folder.size() + 1);
    // A literal name that is missing fails the whole request; a named folder is added with
    // whole_folder set, so its full tree follows even without recursion.
    if (!has_wildcard(leaf)) {
      WIN32_FIND_DATAA d;
      HANDLE h = FindFirstFileA(join_path(r_.base_dir, pattern).c_str(), &d);
      if (h == INVALID_HANDLE_VALUE) throw Error(ARC_ERROR_NOT_FIND_FILE, "no such file: " + pattern);
      FindClose(h);
      add(folder, d, true);
      return;
    }
    // With recurse, scan also descends into subfolders and applies the same leaf there.
    scan(folder, leaf, r_.recurse);
  }

 private:
  // Files of a folder whose names match leaf; with deep, also those of its subfolders.
  void scan(const std::string& folder, const std::string& leaf, bool deep) {
    WIN32_FIND_DATAA d;
    // Lists everything in the folder and filters by leaf itself, so that subfolders which do not
    // match can still be queued for descent.
    HANDLE h = FindFirstFileA(join_path(join_path(r_.base_dir, folder), "*").c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return;
    std::vector<std::string> subfolders;
    do {
      std::string name = d.cFileName;
      if (name == "." || name == "..") continue;
      bool is_dir = (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      // A matching folder is taken only when descending or when the leaf is "*" or "*.*", and then
      // with whole_folder, so add scans its full tree; a "*" leaf therefore takes every
      // subfolder's content even when recurse is off.
      if (wildcard_match(leaf, name, false) && (!is_dir || deep || leaf == "*" || leaf == "*.*"))
        add(folder, d, deep || leaf == "*" || leaf == "*.*");
      else if (is_dir && deep)
        subfolders.push_back(name);
    } while (FindNextFileA(h, &d));
    FindClose(h);
    // The queued subfolders are scanned only after this folder's listing is closed.
    for (const std::string& sub : subfolders) scan(join_path(folder, sub), leaf, deep);
  }

  void add(const std::string& folder, const WIN32_FIND_DATAA& d, bool whole_folder) {
    // Hidden and system entries are skipped unless include_hidden is set; a skipped folder's
    // contents are never scanned either.
    if (!r_.include_hidden && (d.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))) return;
    Item item;
    item.name = join_path(folder, d.cFileName);
    item.path = join_path(r_.base_dir, item.name);
    item.directory = (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Joins the two 32-bit halves: high 1 and low 0 give 4294967296 bytes.
    item.size = (static_cast<uint64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
    item.mtime = d.ftLastWriteTime;
    item.attributes = d.dwFileAttributes;
    // Without keep_paths a file keeps only its leaf, so "a\x.txt" and "b\x.txt" both become
    // "x.txt" and seen_ lets only the first found through.
    if (!r_.keep_paths && !item.directory) item.name = d.cFileName;
    // Folders are recorded in seen_ even when not stored; they become entries of their own only
    // with both dir_entries and keep_paths.
    if (seen_.insert(item.name).second && (!item.directory || (r_.dir_entries && r_.keep_paths)))
      items_.push_back(item);
    // The folder's tree is scanned even when its name was seen before; files found again are then
    // dropped by seen_.
    if (item.directory && whole_folder) scan(item.name, "*", true);
  }

  const Request& r_;
  std::vector<Item>& items_;
  // Every name recorded so far, across all patterns of the request.
  std::set<std::string> seen_;
};

// An empty file list means the pattern "*", which through scan takes the whole tree under
// base_dir; items come in the order of the patterns and directory listings.
std::vector<Item> collect(const Request& r) {
  std::vector<Item> items;
  Collector c(r, items);
  if (r.files.empty())
    c.pattern("*");
  else
    for (const std::string& f : r.files) c.pattern(f);
  return items;
}

// Archives get UTF-8 names with '/' between parts: "a\b.txt" becomes "a/b.txt". The swap is done
// on the UTF-8 text, where a '\' byte can only be that character.
std::string stored_name(const std::string& name) {
  std::string utf8 = acp_to_utf8(name);
  for (char& c : utf8)
    if (c == '\\') c = '/';
  return utf8;
}

time_t unix_time(const FILETIME& f) {
  uint64_t t = (static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
  // FILETIME counts 100 ns ticks from 1601; dividing by 10000000 gives seconds, and 11644473600
  // seconds is the gap to 1970, so 116444736000000000 ticks give 0. Sub-second parts are dropped.
  return static_cast<time_t>(t / 10000000ULL) - 11644473600LL;
}

// Any attribute result, for a file or a folder, counts as existing.
bool file_exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// What progress reports of a file being packed.
EntryInfo entry_of(const Item& item) {
  EntryInfo e;
  e.name = item.name;
  e.directory = item.directory;
  e.size = static_cast<int64_t>(item.size);
  e.attributes = item.attributes;
  return e;
}

// Progress within a file every MiB and at its end; true when asked to stop.
class FileProgress {
 public:
  FileProgress(Progress& progress, uint64_t size) : progress_(progress), size_(size) {}
  bool operator()(uint64_t done) {
    // Reports once at least 1 MiB (1u << 20 bytes) has passed since the last report, or when the
    // file's last byte arrived: with 1 MiB reads of a 2.5 MiB file, at 1, 2 and 2.5 MiB. Returns
    // what send returns, where true means stop.
    if (done - reported_ < (1u << 20) && done != size_) return false;
    reported_ = done;
    return progress_.send(ARC_STATE_INPROCESS, done);
  }

 private:
  Progress& progress_;
  uint64_t size_;
  // Bytes done at the last report; starts at 0 because a new FileProgress is made for each file.
  uint64_t reported_ = 0;
};

// ---- libarchive writers

struct WriterCallbacks {
  // libarchive calls this with the TempFile given to archive_write_open as client; a failed write
  // returns -1, which libarchive treats as a fatal error for the archive.
  static la_ssize_t write(archive*, void* client, const void* buffer, size_t length) {
    return write_all(static_cast<TempFile*>(client)->handle(), buffer, length) ? static_cast<la_ssize_t>(length)
                                                                               : -1;
  }
};

class Writer {
 public:
  // The format is fixed by the library's family, not by the request; the request chooses only the
  // level, the tar filter and the ZIP password.
  Writer(const Request& r, TempFile& out) {
    w_ = archive_write_new();
    if (!w_) throw Error(ARC_ERROR_ENOUGH_MEMORY, "out of memory");
    switch (family().kind) {
      case Kind::Zip:
        archive_write_set_format_zip(w_);
        archive_write_set_options(w_, "zip:hdrcharset=UTF-8");
        // Level 0 stores, a positive level sets the compression level, and a negative level leaves
        // the format's default.
        if (r.level == 0) archive_write_set_options(w_, "zip:compression=store");
        else if (r.level > 0) option("zip:compression-level=" + std::to_string(r.level));
        // Only ZIP takes a password, and it is used with traditional ZipCrypto encryption.
        if (r.password) {
          archive_write_set_options(w_, "zip:encryption=zipcrypt");
          archive_write_set_passphrase(w_, r.password->c_str());
        }
        break;
      case Kind::Tar:
        // Restricted pax writes ustar headers and adds pax extensions only for entries that need
        // them, such as UTF-8 names.
        archive_write_set_format_pax_restricted(w_);
        archive_write_set_options(w_, "hdrcharset=UTF-8");
        // Any other compression value leaves the tar uncompressed.
        if (r.compression == Compression::Gzip) {
          archive_write_add_filter_gzip(w_);
          if (r.level > 0) option("gzip:compression-level=" + std::to_string(r.level));
        } else if (r.compression == Compression::Bzip2) {
          archive_write_add_filter_bzip2(w_);
          if (r.level > 0) option("bzip2:compression-level=" + std::to_string(r.level));
        }
        break;
      case Kind::SevenZip:
        archive_write_set_format_7zip(w_);
        if (r.level == 0) archive_write_set_options(w_, "7zip:compression=store");
        else if (r.level > 0) option("7zip:compression-level=" + std::to_string(r.level));
        break;
      default:
        // CAB never gets here, because create sends it to write_cab before a Writer is made.
        throw Error(ARC_ERROR_NOT_SUPPORT, "this library cannot write its format");
    }
    // One byte per last block means libarchive does not pad the end of the output to a full block.
    archive_write_set_bytes_in_last_block(w_, 1);
    // The TempFile becomes the client pointer the write callback receives, so it has to outlive
    // the writer.
    if (archive_write_open(w_, &out, nullptr, &WriterCallbacks::write, nullptr) != ARCHIVE_OK) fail();
  }
  ~Writer() {
    if (w_) archive_write_free(w_);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Unlike the fixed option strings above, options built from the request's level are checked, and
  // a value the format rejects throws.
  void option(const std::string& o) {
    if (archive_write_set_options(w_, o.c_str()) != ARCHIVE_OK) fail();
  }
  // Turns libarchive's last error on w_ into an Error with ARC_ERROR_CANNOT_WRITE.
  [[noreturn]] void fail() {
    const char* why = archive_error_string(w_);
    throw Error(ARC_ERROR_CANNOT_WRITE, std::string("cannot write the archive: ") + (why ? why : "error"));
  }

  // False when `progress` asked to stop.
  bool add(const Item& item, FileProgress progress) {
    // The header goes first, with the size from the listing; the data then follows in 1 MiB reads.
    // Permissions are 0755 for folders, 0444 for read-only files and 0644 otherwise, and the time
    // keeps whole seconds.
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname_utf8(e, stored_name(item.name).c_str());
    archive_entry_set_filetype(e, item.directory ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(e, item.directory ? 0755 : (item.attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0644);
    archive_entry_set_size(e, item.directory ? 0 : static_cast<la_int64_t>(item.size));
    archive_entry_set_mtime(e, unix_time(item.mtime), 0);
    int rc = archive_write_header(w_, e);
    archive_entry_free(e);
    // ARCHIVE_WARN still means the header was written, so only worse results stop.
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) fail();
    if (item.directory) return true;
    HANDLE f = CreateFileA(item.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) throw Error(ARC_ERROR_CANNOT_READ, "cannot read " + item.path);
    std::vector<char> buffer(1 << 20);
    uint64_t total = 0;
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(f, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
        CloseHandle(f);
        throw Error(ARC_ERROR_CANNOT_READ, "cannot read " + item.path);
      }
      // A file that ends before item.size is caught after the loop as a shrunk file.
      if (got == 0) break;
      // The header promised item.size bytes; a file that grew meanwhile is cut there.
      got = static_cast<DWORD>(std::min<uint64_t>(got, item.size - total));
      // For an empty file that has since grown, the cut makes got 0, so nothing is written and the
      // size check ends the loop.
      if (got && archive_write_data(w_, buffer.data(), got) < 0) {
        CloseHandle(f);
        fail();
      }
      total += got;
      // A true answer means stop: the entry stays unfinished, and the caller returns
      // ARC_ERROR_USER_CANCEL before any commit.
      if (got && progress(total)) {
        CloseHandle(f);
        return false;
      }
      if (total == item.size) break;
    }
    CloseHandle(f);
    // A file shorter than the size its header promised cannot be completed, so the whole run
    // fails.
    if (total != item.size) throw Error(ARC_ERROR_CANNOT_READ, item.path + " shrank while it was packed");
    return true;
  }

  // Copies the reader's current entry unchanged.
  void copy(Reader& reader, archive_entry* e) {
    // The reader's entry header is reused as it is, and its data is written again through w_, so a
    // kept entry is compressed with this writer's settings.
    int rc = archive_write_header(w_, e);
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) fail();
    reader.read_data([&](const void* data, size_t size) {
      if (archive_write_data(w_, data, size) < 0) fail();
      return true;
    });
  }

  void close() {
    // Writes the format's trailer and flushes the filters; this must succeed before the temporary
    // file may be committed.
    if (archive_write_close(w_) != ARCHIVE_OK) fail();
  }

 private:
  archive* w_ = nullptr;
};

#ifdef LQR_WITH_GCAB
struct GObjectUnref {
  // Lets GPtr drop a GObject reference when it goes out of scope, on every path, including the
  // throws in write_cab.
  void operator()(gpointer p) const { g_object_unref(p); }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

// Progress of the files libgcab reads, in the order it reads them.
class CabProgress : public ReadObserver {
 public:
  // index is the position in files, the same index given to win_file_new for each file, so started
  // and read find the right Item.
  CabProgress(const std::vector<const Item*>& files, Progress& progress) : files_(files), progress_(progress) {}
  bool started(size_t index) override {
    const Item& item = *files_[index];
    progress_.entry(entry_of(item), item.path, item.name);
    file_ = std::make_unique<FileProgress>(progress_, item.size);
    // Each file gets a fresh FileProgress; stopped_ keeps the last answer so write_cab can tell a
    // cancel from a real failure once libgcab returns.
    return stopped_ = progress_.send(ARC_STATE_BEGIN, 0);
  }
  // Before any file has started there is no FileProgress, and reads report nothing.
  bool read(size_t, uint64_t done) override { return stopped_ = file_ && (*file_)(done); }
  bool stopped() const { return stopped_; }

 private:
  const std::vector<const Item*>& files_;
  Progress& progress_;
  std::unique_ptr<FileProgress> file_;
  bool stopped_ = false;
};

// Each file is read in pieces while the cabinet is written (gio_winfile.h), so memory stays the
// same whatever the sizes. False when progress asked to stop.
bool write_cab(const std::vector<Item>& items, TempFile& out, Progress& progress) {
  // Takes libgcab's message, or the fallback text when no GError was set, then frees the GError
  // and throws: messages about reading or shrinking get ARC_ERROR_CANNOT_READ, all others
  // ARC_ERROR_CANNOT_WRITE.
  auto failed = [](GError* error, const char* what) {
    std::string why = error ? error->message : what;
    if (error) g_error_free(error);
    int code = why.find("cannot read") != std::string::npos || why.find("shrank") != std::string::npos
                   ? ARC_ERROR_CANNOT_READ
                   : ARC_ERROR_CANNOT_WRITE;
    throw Error(code, "cannot write the cabinet: " + why);
  };
  GPtr<GCabCabinet> cab(gcab_cabinet_new());
  // Every file goes into one MSZIP-compressed folder of the cabinet.
  GPtr<GCabFolder> folder(gcab_folder_new(GCAB_COMPRESSION_MSZIP));
  // A cabinet's sizes and offsets are 32-bit fields.
  uint64_t total = 0;
  // Folders are not stored in a cabinet; only files, each under a name that includes its path
  // parts.
  std::vector<const Item*> files;
  for (const Item& item : items)
    if (!item.directory) files.push_back(&item);
  CabProgress observer(files, progress);
  for (size_t index = 0; index < files.size(); ++index) {
    const Item& item = *files[index];
    total += item.size;
    // The running total is checked as files are added: a file that brings the sum above 0xFFFFFFFF
    // (one byte short of 4 GiB) fails the run before anything is written.
    if (total > 0xFFFFFFFFu)
      throw Error(ARC_ERROR_NOT_SUPPORT, "too large for a cabinet (4 GiB at most): " + item.path);
    // The source reads the file only during gcab_cabinet_write_simple and reports to observer
    // under this index.
    GPtr<GFile> source(win_file_new(item.path, item.size, unix_time(item.mtime), &observer, index));
    // Cabinet names keep '\' between parts and are only converted to UTF-8 for libgcab.
    std::string name = acp_to_utf8(item.name);
    GPtr<GCabFile> file(gcab_file_new_with_file(name.c_str(), source.get()));
    GError* error = nullptr;
    if (!gcab_folder_add_file(folder.get(), file.get(), FALSE, nullptr, &error)) failed(error, "cannot add a file");
    // Set after adding, which takes them from the file's description.
    GDateTime* dt = g_date_time_new_from_unix_utc(unix_time(item.mtime));
    gcab_file_set_date_time(file.get(), dt);
    g_date_time_unref(dt);
    // Only the read-only, hidden, system and archive bits are kept.
    gcab_file_set_attributes(file.get(), item.attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));
  }
  GError* error = nullptr;
  if (!gcab_cabinet_add_folder(cab.get(), folder.get(), &error)) failed(error, "cannot add the folder");
  GPtr<GOutputStream> stream(win_output_stream_new(out.handle()));
  // All reading and compressing happens here; a cancel through the observer makes libgcab fail,
  // and observer.stopped() tells that apart from a real error.
  if (!gcab_cabinet_write_simple(cab.get(), stream.get(), nullptr, nullptr, nullptr, &error)) {
    if (observer.stopped()) {
      g_error_free(error);
      return false;
    }
    failed(error, "cannot write");
  }
  return true;
}
#endif

}  // namespace

int create(const Request& r, Output& out, HWND caller) {
  const Kind kind = family().kind;
  std::vector<Item> items;
  // Delete stores nothing new, so no files are collected.
  if (r.op != Op::Delete) items = collect(r);
  std::string folder = parent_of(full_path(r.archive));
  // The temporary file lives in the archive's own folder ("." when there is none), so commit can
  // put it in place of the archive.
  TempFile tmp(folder.empty() ? "." : folder);
  // Sums the sizes of non-folder items for the progress total; item_of turns the list's element,
  // an Item or an Item pointer, into an Item.
  auto total_of = [](const auto& list, auto item_of) {
    uint64_t total = 0;
    for (const auto& x : list)
      if (!item_of(x).directory) total += item_of(x).size;
    return total;
  };
  if (kind == Kind::Cab) {
#ifdef LQR_WITH_GCAB
    Progress progress(caller, r, total_of(items, [](const Item& i) -> const Item& { return i; }));
    if (!write_cab(items, tmp, progress)) return ARC_ERROR_USER_CANCEL;
    progress.send(ARC_STATE_END, 0);
#else
    // Without libgcab, CAB archives cannot be written.
    return ARC_ERROR_NOT_SUPPORT;
#endif
  } else {
    Writer writer(r, tmp);
    // ZIP and 7-Zip change an existing archive: its entries stay unless removed or replaced.
    const bool keep_old = (kind == Kind::Zip || kind == Kind::SevenZip) && file_exists(r.archive);
    // Both work from an existing archive, whereas Create makes a new one when there is none.
    if (r.op == Op::Delete || r.op == Op::Freshen) {
      if (!file_exists(r.archive)) throw Error(ARC_ERROR_ARC_FILE_OPEN, "cannot open " + r.archive);
    }
    std::set<std::string> replaced;
    std::vector<const Item*> fresh;
    if (r.op == Op::Freshen) {
      // Only entries already stored, and only with a newer file.
      Reader reader(r.archive, r.password);
      // Stored times are keyed by entry name; a later entry with the same name overwrites an
      // earlier one's time.
      std::map<std::string, uint64_t> stored;
      while (archive_entry* e = reader.next()) {
        EntryInfo info = describe(e);
        stored[info.name] = info.mtime;
      }
      for (const Item& item : items) {
        auto it = stored.find(item.name);
        // Both times are in 100 ns FILETIME ticks, and 20000000 ticks are 2 s: against a stored
        // 10:00:00, a file of 10:00:01.5 is not newer, but one of 10:00:02.1 is.
        uint64_t mtime = (static_cast<uint64_t>(item.mtime.dwHighDateTime) << 32) | item.mtime.dwLowDateTime;
        // Stored times have whole seconds (ZIP: two); a file counts as newer past that.
        if (it != stored.end() && !item.directory && mtime > it->second + 20000000ULL) fresh.push_back(&item);
      }
    } else {
      // Create and Delete take every collected item; for Delete that list is empty.
      for (const Item& item : items) fresh.push_back(&item);
    }
    // Old entries with these names are skipped, so the new ones replace them.
    for (const Item* item : fresh) replaced.insert(item->name);
    int removed = 0;
    // Old entries are copied first, so kept entries come before the added ones in the new archive.
    if (keep_old || r.op == Op::Delete) {
      Reader reader(r.archive, r.password);
      while (archive_entry* e = reader.next()) {
        EntryInfo info = describe(e);
        // Entries the request selects are left out and reported; every other entry is kept.
        if (r.op == Op::Delete && selected(r, info)) {
          ++removed;
          out.line("removed " + info.name);
          continue;
        }
        if (replaced.count(info.name)) continue;
        writer.copy(reader, e);
      }
    }
    // The progress total counts only the files to add, not the copied entries.
    Progress progress(caller, r, total_of(fresh, [](const Item* i) -> const Item& { return *i; }));
    for (const Item* item : fresh) {
      progress.entry(entry_of(*item), item->path, item->name);
      // send returns true when asked to stop; the early return skips writer.close and the commit,
      // so the archive is not replaced.
      if (progress.send(ARC_STATE_BEGIN, 0) || !writer.add(*item, FileProgress(progress, item->size)))
        return ARC_ERROR_USER_CANCEL;
      out.line("added " + item->name);
    }
    writer.close();
    progress.send(ARC_STATE_END, 0);
    // A delete that matched nothing returns before the commit, so the archive file stays as it
    // was.
    if (r.op == Op::Delete && removed == 0) return ARC_ERROR_NOT_FIND_FILE;
  }
  // Only here does the new archive replace the old one; every earlier return or throw skips this.
  if (!tmp.commit(r.archive)) throw Error(ARC_ERROR_CANNOT_WRITE, "cannot write " + r.archive);
  return ARC_OK;
}

}  // namespace arcfam
