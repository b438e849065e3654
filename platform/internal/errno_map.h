// The one translation of errno values into Windows error codes, used by every function of the
// platform that fails because a POSIX call did.
#pragma once
#include "windef.h"

namespace winapi {

// ENOENT is ERROR_FILE_NOT_FOUND (the entry named is missing) and ENOTDIR ERROR_PATH_NOT_FOUND
// (a folder on the way is not one); EROFS is ERROR_WRITE_PROTECT. Anything without a Windows
// counterpart is ERROR_GEN_FAILURE.
DWORD error_from_errno(int e);

// For a call that creates an entry (open with O_CREAT, mkdir, symlink, rename onto a name):
// there ENOENT means a folder on the way is missing, ERROR_PATH_NOT_FOUND.
DWORD error_creating(int e);

}  // namespace winapi
