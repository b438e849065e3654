// GetDiskFreeSpaceExA: the room left on the file system that holds a folder.
#include <sys/statvfs.h>

#include <cerrno>
#include <string>

#include "errno_map.h"
#include "fileapi.h"
#include "pathmap.h"
#include "winbase.h"

using namespace winapi;

// Reports the free space available to the caller, the total size and the free space of the file
// system that holds the folder. Each output pointer may be null, and that value is then skipped.
BOOL WINAPI GetDiskFreeSpaceExA(LPCSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes) {
  // No folder: the one of the current directory.
  std::string name = lpDirectoryName ? std::string(lpDirectoryName) : current_directory();
  ResolvedPath path;
  DWORD error = 0;
  // A path that fails to resolve passes on the error that resolve_path chose.
  if (!resolve_path(name, path, error)) {
    SetLastError(error);
    return FALSE;
  }
  struct statvfs st;
  // resolve_path can succeed for a path that does not exist, so existence is checked on its own.
  if (!path.exists) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (statvfs(path.unix.c_str(), &st) != 0) {
    SetLastError(error_from_errno(errno));
    return FALSE;
  }
  // Block counts are in units of f_frsize, with f_bsize used when f_frsize is zero. For example,
  // f_frsize 4096 and f_bavail 1000 give 4,096,000 bytes available.
  ULONGLONG unit = st.f_frsize ? st.f_frsize : st.f_bsize;
  if (lpFreeBytesAvailableToCaller) lpFreeBytesAvailableToCaller->QuadPart = ULONGLONG(st.f_bavail) * unit;
  if (lpTotalNumberOfBytes) lpTotalNumberOfBytes->QuadPart = ULONGLONG(st.f_blocks) * unit;
  if (lpTotalNumberOfFreeBytes) lpTotalNumberOfFreeBytes->QuadPart = ULONGLONG(st.f_bfree) * unit;
  return TRUE;
}
