#include "folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>

namespace winapi {

namespace {
// Locks this thread holds, by folder: flock on a second descriptor would wait for the first.
thread_local std::map<std::string, int> held;
}  // namespace

FolderLock::FolderLock(const std::string& path) {
  size_t slash = path.rfind('/');
  folder_ = slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1);
  if (held[folder_]++ > 0) return;
  fd_ = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ >= 0)
    while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

FolderLock::~FolderLock() {
  if (--held[folder_] == 0) held.erase(folder_);
  if (fd_ >= 0) close(fd_);  // releases the lock
}

}  // namespace winapi
