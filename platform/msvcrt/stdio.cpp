// lqr_fopen: the C runtime's fopen for Windows paths, mapped through the prefix.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "errno_map.h"
#include "lqrcrt.h"
#include "pathmap.h"
#include "winbase.h"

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
  // Writing modes create the file: a missing folder on the way is ERROR_PATH_NOT_FOUND.
  if (!stream) SetLastError(mode[0] == 'r' ? winapi::error_from_errno(errno) : winapi::error_creating(errno));
  return stream;
}
