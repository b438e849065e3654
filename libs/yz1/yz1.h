// Public interface of the Yz1 archiver library (yyz32.dll): entry points, the records it fills
// and its result codes. The records are the ones every archiver library shares with the archive layer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "../include/arcabi.h"
#include "codes.h"
#include "windows.h"

// The library's names for the shared records and progress procedure.
typedef TIndivisualInfo Yz1IndivisualInfo;
typedef TExtractingInfoEx Yz1ExtractingInfoEx;
typedef LPARCHIVERPROC YZ1_PROGRESS_PROC;

extern "C" {
int WINAPI Yz1(HWND hwnd, LPCSTR szCmdLine, LPSTR szOutput, DWORD dwSize);
HARC WINAPI Yz1OpenArchive(HWND hwnd, LPCSTR szFileName, DWORD dwMode);
int WINAPI Yz1CloseArchive(HARC harc);
int WINAPI Yz1FindFirst(HARC harc, LPCSTR szWildName, Yz1IndivisualInfo* lpSubInfo);
int WINAPI Yz1FindNext(HARC harc, Yz1IndivisualInfo* lpSubInfo);
int WINAPI Yz1ExtractMem(HWND hwnd, LPCSTR szCmdLine, LPBYTE szBuffer, DWORD dwSize, int32_t* lpTime,
                         LPWORD lpwAttr, LPDWORD lpdwWriteSize);
BOOL WINAPI Yz1CheckArchive(LPCSTR szFileName, int iMode);
BOOL WINAPI Yz1SetOwnerWindowEx(HWND hwnd, YZ1_PROGRESS_PROC lpArcProc);
BOOL WINAPI Yz1KillOwnerWindowEx(HWND hwnd);
BOOL WINAPI Yz1GetWriteTimeEx(HARC harc, FILETIME* lpftLastWriteTime);
BOOL WINAPI Yz1GetCreateTimeEx(HARC harc, FILETIME* lpftCreationTime);
BOOL WINAPI Yz1GetAccessTimeEx(HARC harc, FILETIME* lpftLastAccessTime);
BOOL WINAPI Yz1GetOriginalSizeEx(HARC harc, int64_t* lpllSize);
BOOL WINAPI Yz1GetCompressedSizeEx(HARC harc, int64_t* lpllSize);
int WINAPI Yz1GetArchiveType(LPCSTR szFileName);
int WINAPI Yz1SetDefaultPassword(HARC harc, LPCSTR szPassword);
int WINAPI Yz1PasswordDialog(HWND hwnd, LPSTR szBuffer, DWORD dwSize);
}
