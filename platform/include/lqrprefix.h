// Extensions of this personality beyond the Windows API: the prefix, the folder that holds the
// machine ($WINEPREFIX, else ~/.wine), and the way between its Windows paths and Unix paths.
// Implemented in platform/kernel32; described in docs/prefix.md.
#pragma once
#include "windef.h"

// What LqrInitPrefix sets. A NULL or empty member keeps what the prefix holds (or the default
// for a new prefix): the Unix user's name, win10, code page 932.
typedef struct LQR_PREFIX_SETTINGS {
  LPCSTR lpszUser;     // the profile folder's name under C:\users, UTF-8 (a name on disk)
  LPCSTR lpszVersion;  // what GetVersionExA reports: winxp, vista, win7, win8, win81, win10
  UINT uAnsiCodePage;  // the ANSI code page (CP_ACP), 0 to keep
} LQR_PREFIX_SETTINGS;

// Creates or completes the prefix layout and its registry values; settings given replace what
// the prefix holds, and later calls of this process see them (a new ANSI code page included).
// lpSettings may be NULL. Existing folders, files and values are otherwise kept. FALSE with
// ERROR_INVALID_PARAMETER for an unknown version or code page, ERROR_INVALID_NAME for a user
// name that is not one folder name, or the error that stopped the layout.
WINBASEAPI BOOL WINAPI LqrInitPrefix(const LQR_PREFIX_SETTINGS* lpSettings);

// The Unix path (bytes as on disk, UTF-8) a Windows path (ANSI code page) leads to: the path is
// made full as GetFullPathNameA makes it, then each existing component is found regardless of
// case; components that do not exist are kept as given, so the result also names where a new
// file would go. Returns the length without the terminator, or the size needed including it
// when nBufferLength is too small; 0 with the error set (ERROR_PATH_NOT_FOUND for an unknown
// drive, ERROR_INVALID_NAME for characters a name cannot hold, ERROR_FILENAME_EXCED_RANGE).
WINBASEAPI DWORD WINAPI LqrGetUnixFileNameA(LPCSTR lpszWindowsPath, LPSTR lpBuffer, DWORD nBufferLength);

// The Windows path (ANSI code page) of an absolute Unix path: through the drive whose folder
// holds it most closely, else Z:. Returns as LqrGetUnixFileNameA; 0 with
// ERROR_INVALID_PARAMETER for a path that does not start with '/'.
WINBASEAPI DWORD WINAPI LqrGetDosFileNameA(LPCSTR lpszUnixPath, LPSTR lpBuffer, DWORD nBufferLength);
