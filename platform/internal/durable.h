// Replacing a file so that a crash or a power loss leaves the old copy or the new one, never a
// torn one: the data goes completely into a temporary file beside the target, is flushed, takes
// the target's place in one rename, and the folder is flushed so that the rename lasts. Every
// writer of the platform that replaces a file goes through here; programs reach the same steps
// through FlushFileBuffers and MoveFileExA with MOVEFILE_WRITE_THROUGH.
#pragma once
#include <sys/types.h>

#include <string>
#include <string_view>

#include "windef.h"

namespace winapi {

// Writes all n bytes, retrying after interruptions; 0 or the errno of the failure.
int write_all(int fd, const void* data, size_t n);

// Flushes the folder holding path, so that entries made, renamed or removed in it last.
// 0 or an errno; file systems that cannot flush a folder count as done.
int sync_folder_of(const std::string& path);

// After a rename from one name to another: flushes the folder of each. 0 or an errno.
int sync_folders_after_rename(const std::string& from, const std::string& to);

// For many files replaced together (lqrfile.h): each file's write-back starts when it is
// complete, and one flush of the whole file system before the renames and one after them take
// the place of a flush per file and per folder.
// Starts the write-back of fd's data without waiting; 0 or an errno (none when unsupported).
int start_writeback(int fd);
// Flushes the whole file system holding fd; 0 or an errno, including a write-back failure on
// that file system since fd was opened.
int sync_file_system(int fd);

// A temporary file beside a target, removed when the object goes unless it was committed.
class PendingFile {
 public:
  PendingFile() = default;
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Creates ".~lqr<unique>.tmp" beside target (0 or an errno): with exactly the mode given, or when
  // there is none (-1), as a new file the umask decides.
  int create(const std::string& target, int mode = -1);
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Flushes and closes the file; the data is then complete on disk (0 or an errno).
  int finish();
  // finish(), then the rename over target and the flush of the folder (0 or an errno). A failure
  // before the rename leaves the target as it was; the temporary file goes with the object.
  int commit(const std::string& target);
  // The temporary file was renamed elsewhere by the caller: do not remove it.
  void release() { path_.clear(); }

 private:
  int fd_ = -1;
  std::string path_;
};

// The whole job for data in memory: the file at target afterwards holds exactly bytes, its mode
// as for PendingFile::create. Returns a Windows error code (a missing folder is
// ERROR_PATH_NOT_FOUND).
DWORD replace_file(const std::string& target, std::string_view bytes, int mode = -1);

}  // namespace winapi
