// Case-insensitive name lookups in folders. A program that creates many files in one folder asks
// for each new name whether another case of it exists, which would mean one scan of the folder
// per file. Instead, each recently used folder's names are kept as hashes of their upper-cased
// forms, and kept current through inotify: every change to the folder, by this process or any
// other, is read from the event queue before the cache answers. (Modification times cannot do
// this: they tick at the kernel's coarse clock, so a second change within the same tick goes
// unseen.) Folders on file systems whose changes may come from elsewhere (network, FUSE) are
// not cached. The cache starts only once the process has read many entries in plain scans: an
// event queue that watched something costs the process about a hundredth of a second when it
// ends (the kernel waits for a grace period as it tears the queue down), the price of a hundred
// thousand entries read, so a short program that looks up a few names scans instead.
#include "dirnames.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>
#include <unordered_map>

#include "codepage.h"

namespace winapi {
namespace {

constexpr size_t kMaxFolders = 64;
constexpr size_t kEntriesBeforeCaching = 20000;
constexpr size_t kMaxNames = size_t(1) << 18;  // over all folders; some 40 bytes each
constexpr uint32_t kWatched = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR;

// Hash of a name's upper-cased UTF-16 form: equal ignoring case means equal hash. A collision
// only costs a real scan.
uint64_t name_hash(std::string_view utf8) {
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](char16_t c) {
    h ^= upcase_char(c);
    h *= 1099511628211ull;
  };
  bool ascii = true;
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) {
    for (char c : utf8) mix(static_cast<unsigned char>(c));
  } else {
    for (char16_t c : utf8_to_utf16(utf8)) mix(c);
  }
  return h;
}

bool is_dots(const char* n) { return n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')); }

// File systems where every change to a folder passes through this kernel.
bool local_file_system(const struct statfs& fs) {
  switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC: return true;
    default: return false;
  }
}

// The first entry of an open folder equal to name ignoring case; closes the folder. Adds the
// number of entries read to *read when given.
std::string scan(DIR* d, std::string_view name, size_t* read = nullptr) {
  std::string found;
  while (dirent* e = readdir(d)) {
    if (read) ++*read;
    if (names_equal_ignoring_case(e->d_name, name)) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

std::string scan_path(const std::string& dir, std::string_view name, size_t* read = nullptr) {
  DIR* d = opendir(dir.c_str());
  return d ? scan(d, name, read) : std::string();
}

struct Folder {
  dev_t device;
  ino_t inode;
  int watch;
  std::unordered_map<uint64_t, uint32_t> names;  // name hash -> entries having it
};

class FolderNames {
 public:
  FolderNames() { pthread_atfork(&FolderNames::before_fork, &FolderNames::after_fork_parent, &FolderNames::after_fork_child); }

  std::string find(const std::string& dir, const struct stat& st, std::string_view name) {
    std::unique_lock<std::mutex> guard(lock_);
    if (!ready()) {
      guard.unlock();
      size_t read = 0;
      std::string found = scan_path(dir, name, &read);
      scanned_ += read;
      return found;
    }
    drain();
    uint64_t hash = name_hash(name);
    auto it = folders_.begin();
    while (it != folders_.end() && !(it->device == st.st_dev && it->inode == st.st_ino)) ++it;
    if (it != folders_.end()) {
      folders_.splice(folders_.begin(), folders_, it);  // most recently used first
      if (!it->names.count(hash)) return {};
      guard.unlock();
      return scan_path(dir, name);  // some entry has that upper-cased form: read its real name
    }
    return load(dir, st, name);
  }

  void reset() {
    std::lock_guard<std::mutex> guard(lock_);
    drop_all();
  }

  void cache_from(size_t entries) {
    scanned_ = 0;
    threshold_ = entries;
  }

 private:
  bool ready() {
    if (queue_ < 0 && !unavailable_ && scanned_ >= threshold_) {
      queue_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      unavailable_ = queue_ < 0;  // e.g. the per-user limit of instances reached
    }
    return queue_ >= 0;
  }

  // Reads the folder once, answering the lookup, and keeps its names when it can watch it.
  std::string load(const std::string& dir, const struct stat& st, std::string_view name) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat opened;
    struct statfs fs;
    int watch = -1;
    // The watch is set through the open folder, so it is on the very folder that is read; it is
    // set before reading, so no change after the read can be missed.
    if (fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino &&
        fstatfs(fd, &fs) == 0 && local_file_system(fs)) {
      char self[48];
      std::snprintf(self, sizeof(self), "/proc/self/fd/%d", fd);
      watch = inotify_add_watch(queue_, self, kWatched);
    }
    DIR* d = fdopendir(fd);
    if (!d) {
      close(fd);
      if (watch >= 0) inotify_rm_watch(queue_, watch);
      return {};
    }
    if (watch < 0) return scan(d, name);

    // An old record of this watch (its folder gone, its removal not yet read) is stale.
    for (auto it = folders_.begin(); it != folders_.end(); ++it)
      if (it->watch == watch) {
        forget(it);
        break;
      }
    Folder folder{st.st_dev, st.st_ino, watch, {}};
    std::string found;
    bool complete = true;
    while (dirent* e = readdir(d)) {
      if (is_dots(e->d_name)) continue;
      if (found.empty() && names_equal_ignoring_case(e->d_name, name)) found = e->d_name;
      ++folder.names[name_hash(e->d_name)];
      if (folder.names.size() > kMaxNames / 2) complete = false;  // too large to keep
      if (!complete && !found.empty()) break;
    }
    closedir(d);
    if (!complete) {
      inotify_rm_watch(queue_, watch);
      return found;
    }
    total_ += folder.names.size();
    folders_.push_front(std::move(folder));
    while (folders_.size() > kMaxFolders || (total_ > kMaxNames && folders_.size() > 1)) {
      inotify_rm_watch(queue_, folders_.back().watch);
      forget(std::prev(folders_.end()));
    }
    return found;
  }

  void forget(std::list<Folder>::iterator it) {
    total_ -= it->names.size();
    folders_.erase(it);
  }

  void drop_all() {
    for (const Folder& f : folders_)
      if (queue_ >= 0) inotify_rm_watch(queue_, f.watch);
    folders_.clear();
    total_ = 0;
  }

  // Applies every queued change to the folders it concerns.
  void drain() {
    alignas(struct inotify_event) char buffer[16384];
    for (;;) {
      ssize_t n = read(queue_, buffer, sizeof(buffer));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
        apply(*event);
      }
      // A read takes every queued event that fits: room left for one more means none was left.
      if (static_cast<size_t>(n) + sizeof(struct inotify_event) + NAME_MAX + 1 <= sizeof(buffer)) break;
    }
  }

  void apply(const struct inotify_event& event) {
    if (event.mask & IN_Q_OVERFLOW) {  // changes were lost
      drop_all();
      return;
    }
    auto it = folders_.begin();
    while (it != folders_.end() && it->watch != event.wd) ++it;
    if (it == folders_.end()) return;
    if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT)) {
      if (!(event.mask & IN_IGNORED)) inotify_rm_watch(queue_, it->watch);
      forget(it);
      return;
    }
    if (!event.len) return;
    uint64_t hash = name_hash(event.name);  // NUL-padded
    if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
      if (++it->names[hash] == 1) ++total_;
    } else if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
      auto name = it->names.find(hash);
      if (name != it->names.end() && --name->second == 0) {
        it->names.erase(name);
        --total_;
      }
    }
  }

  // A forked child shares the parent's event queue: it must not read from it.
  static void before_fork() { instance().lock_.lock(); }
  static void after_fork_parent() { instance().lock_.unlock(); }
  static void after_fork_child() {
    FolderNames& self = instance();
    if (self.queue_ >= 0) close(self.queue_);
    self.queue_ = -1;
    self.unavailable_ = false;
    self.folders_.clear();
    self.total_ = 0;
    self.lock_.unlock();
  }

 public:
  static FolderNames& instance() {
    static FolderNames* names = new FolderNames;  // never destroyed: used until the process ends
    return *names;
  }

 private:
  std::mutex lock_;
  int queue_ = -1;
  bool unavailable_ = false;
  std::list<Folder> folders_;  // most recently used first
  size_t total_ = 0;           // names kept over all folders
  std::atomic<size_t> scanned_{0};  // entries read in plain scans
  std::atomic<size_t> threshold_{kEntriesBeforeCaching};
};

}  // namespace

std::string find_name_ignoring_case(const std::string& dir, const struct stat& dir_stat, std::string_view name) {
  return FolderNames::instance().find(dir, dir_stat, name);
}

void reset_folder_names() { FolderNames::instance().reset(); }

void cache_folder_names_from(size_t entries) { FolderNames::instance().cache_from(entries); }

}  // namespace winapi
