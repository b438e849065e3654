// Volume queries, declared apart from winbase.h as the system's own headers do; include it
// after windows.h where needed.
#pragma once
#include "windef.h"

typedef union _ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
} ULARGE_INTEGER, *PULARGE_INTEGER;

// Bytes free for the caller, in all and free on the volume that holds the folder (null: the
// current directory's). FALSE with ERROR_PATH_NOT_FOUND when the folder does not exist.
WINBASEAPI BOOL WINAPI GetDiskFreeSpaceExA(LPCSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                           PULARGE_INTEGER lpTotalNumberOfBytes,
                                           PULARGE_INTEGER lpTotalNumberOfFreeBytes);
