// lqr_fopen: the C runtime's fopen for Windows paths, mapped through the prefix.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "lqrcrt.h"
#include "pathmap.h"
#include "winbase.h"

namespace {

DWORD error_of_errno(int e) {
  switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_GEN_FAILURE;
  }
}

}  // namespace

FILE* WINAPI lqr_fopen(const char* windowsPath, const char* mode) {
  if (!windowsPath || !mode || !*mode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string unix_path;
  DWORD error = ERROR_SUCCESS;
  if (!winapi::windows_to_unix(windowsPath, unix_path, error)) {
    SetLastError(error);
    return nullptr;
  }
  // Windows' runtime refuses folders; the C library here would hand out a stream that fails
  // on the first read.
  struct stat st {};
  if (stat(unix_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  FILE* stream = std::fopen(unix_path.c_str(), mode);
  if (!stream) SetLastError(error_of_errno(errno));
  return stream;
}
