// Files opened through CreateFileA, for share-mode checks by other file operations.
#pragma once
#include <sys/types.h>

namespace winapi {

// True when no handle of this process has the file open, or every handle that has it open
// allows deletion (FILE_SHARE_DELETE): the file may be deleted, renamed or replaced.
bool open_handles_allow_delete(dev_t device, ino_t inode);

}  // namespace winapi
