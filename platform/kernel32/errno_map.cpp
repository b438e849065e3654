/*
 * Translates POSIX errno values into Windows error codes. Several related errno values share one
 * code, and anything not listed becomes ERROR_GEN_FAILURE. error_creating narrows the mapping for
 * calls that create a file.
 */
#include "errno_map.h"

#include <cerrno>

#include "winerror.h"

namespace winapi {

DWORD error_from_errno(int e) {
  switch (e) {
    // Zero maps to success, so a helper's errno-style result can be passed straight through.
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ESPIPE: return ERROR_SEEK_ON_DEVICE;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ENOTSUP: return ERROR_NOT_SUPPORTED;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    default: return ERROR_GEN_FAILURE;
  }
}

// When a file is being created, ENOENT means a folder on the way is missing, not the file itself.
DWORD error_creating(int e) { return e == ENOENT ? ERROR_PATH_NOT_FOUND : error_from_errno(e); }

}  // namespace winapi
