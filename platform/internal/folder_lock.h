// Serialises read-modify-write cycles on the files of one folder across processes: an advisory
// lock (flock) on the folder itself, as its files are replaced whole by renames and a lock on a
// file would stay with the replaced copy. Readers need none.
#pragma once
#include <string>

namespace winapi {

class FolderLock {
 public:
  // Locks the folder that holds path, waiting for other holders. A thread that already holds the
  // lock of that folder takes it again without waiting. When the folder cannot be opened the
  // object holds nothing (the write that follows fails on its own).
  explicit FolderLock(const std::string& path);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  std::string folder_;
  int fd_ = -1;
};

}  // namespace winapi
