/*
 * Writes files so that their contents survive a crash. The bytes go into a temporary file in the
 * target's folder and are flushed with fsync. The file is then renamed over the target, and the
 * folder is flushed so the rename itself is kept. A PendingFile is created, written through its
 * fd(), then committed; if it is destroyed first, the temporary file is closed and removed. The
 * helpers return errno values, with zero for success, and only replace_file converts them to a
 * Windows error code.
 */
#include "durable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>

#include "errno_map.h"
#include "winerror.h"

namespace winapi {

namespace {

// Gives the folder part of a path. "/a/b" gives "/a", "/a" gives "/", and "a" with no slash gives
// ".".
std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash ? slash : 1);
}

}  // namespace

// Loops over short writes and retries on EINTR. A write that returns zero is reported as ENOSPC,
// so the loop cannot spin forever.
int write_all(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t done = write(fd, p, n);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return errno;
    if (done == 0) return ENOSPC;
    p += done;
    n -= static_cast<size_t>(done);
  }
  return 0;
}

// Flushes the folder entry so that a rename or create into it persists. File systems that refuse
// to flush a folder (EINVAL, EROFS) count as success.
int sync_folder_of(const std::string& path) {
  int fd = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int e = fsync(fd) == 0 ? 0 : errno;
  close(fd);
  return e == EINVAL || e == EROFS ? 0 : e;  // a folder that cannot be flushed needs none
}

int sync_folders_after_rename(const std::string& from, const std::string& to) {
  int e = sync_folder_of(to);
  // A rename between two folders changes both of them, so the source folder is flushed as well,
  // but only after the target folder has been flushed successfully.
  if (!e && folder_of(from) != folder_of(to)) e = sync_folder_of(from);
  return e;
}

// Starts writeback of the whole file without waiting for it to finish. Any failure meaning
// "unsupported" is treated as success.
int start_writeback(int fd) {
  if (sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0) return 0;
  int e = errno;
  return e == EINVAL || e == ESPIPE || e == ENOSYS ? 0 : e;  // only a hint: the flush still comes
}

int sync_file_system(int fd) { return syncfs(fd) == 0 ? 0 : errno; }

// Runs when the file was never committed: it closes any descriptor still open and removes the
// temporary name. commit clears path_, so a committed file is left alone.
PendingFile::~PendingFile() {
  if (fd_ >= 0) close(fd_);
  if (!path_.empty()) unlink(path_.c_str());
}

// The temporary file lives in the target's folder, so the later rename stays on one file system.
// Its name mixes the pid, a per-process counter and a random value, and O_EXCL retries up to 16
// times on a name clash before giving up with EEXIST.
int PendingFile::create(const std::string& target, int mode) {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[48];
    // A short name of its own: the target's may already be as long as a name can be.
    std::snprintf(suffix, sizeof suffix, ".~lqr%x-%x-%08x.tmp", static_cast<unsigned>(getpid()), counter++, random());
    std::string name = folder_of(target) + "/" + suffix;
    // A negative mode means default permissions: 0666 narrowed by the umask. An explicit mode
    // opens the file as 0600 until fchmod applies the exact mode.
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode < 0 ? 0666 : 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return errno;
    fd_ = fd;
    path_ = name;
    // An exact mode is set after the creation, which the umask would narrow.
    return mode < 0 || fchmod(fd_, static_cast<mode_t>(mode)) == 0 ? 0 : errno;
  }
  return EEXIST;
}

// Flushes and closes the file. The first error wins, and fd_ is set to -1 either way so the
// destructor does not close it a second time.
int PendingFile::finish() {
  if (fd_ < 0) return 0;
  int e = fsync(fd_) == 0 ? 0 : errno;
  if (close(fd_) != 0 && !e) e = errno;
  fd_ = -1;
  return e;
}

int PendingFile::commit(const std::string& target) {
  int e = finish();
  if (e) return e;
  if (rename(path_.c_str(), target.c_str()) != 0) return errno;
  // After the rename the temporary name is gone, so the destructor must not unlink it.
  path_.clear();
  return sync_folder_of(target);
}

DWORD replace_file(const std::string& target, std::string_view bytes, int mode) {
  PendingFile file;
  int e = file.create(target, mode);
  // Creation errors go through error_creating, so a missing folder reports ERROR_PATH_NOT_FOUND.
  if (e) return error_creating(e);
  e = write_all(file.fd(), bytes.data(), bytes.size());
  if (!e) e = file.commit(target);
  return e ? error_from_errno(e) : ERROR_SUCCESS;
}

}  // namespace winapi
