// Public interface of the Yz1 archiver library (yyz32.dll): entry points, the records it fills
// and its result codes. The records are laid out byte for byte as the archive layer expects them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "codes.h"
#include "windows.h"

#pragma pack(push, 1)
struct Yz1IndivisualInfo {
  DWORD OriginalSize;
  DWORD CompressedSize;
  DWORD Crc;
  DWORD Flag;
  DWORD OsType;
  WORD Ratio;
  WORD DosDate;
  WORD DosTime;
  char FileName[513];
  char Reserved1[3];
  char Attribute[8];
  char Mode[8];
  // Filled by the caller's binding, never by the library.
  FILETIME WriteTime;
  FILETIME AccessTime;
  FILETIME CreateTime;
  int64_t OriginalSize64;
  int64_t CompressedSize64;
};

struct Yz1ExtractingInfoEx {
  DWORD FileSize;
  DWORD WriteSize;
  char SourceFileName[513];
  char Reserved1[3];
  char DestFileName[513];
  char Reserved2[3];
  DWORD CompressedSize;
  DWORD Crc;
  DWORD OsType;
  WORD Ratio;
  WORD DosDate;
  WORD DosTime;
  char Attribute[8];
  char Mode[8];
};
#pragma pack(pop)

static_assert(sizeof(Yz1IndivisualInfo) == 598);
static_assert(offsetof(Yz1IndivisualInfo, Ratio) == 20);
static_assert(offsetof(Yz1IndivisualInfo, DosDate) == 22);
static_assert(offsetof(Yz1IndivisualInfo, FileName) == 26);
static_assert(offsetof(Yz1IndivisualInfo, Attribute) == 542);
static_assert(offsetof(Yz1IndivisualInfo, Mode) == 550);
static_assert(offsetof(Yz1IndivisualInfo, WriteTime) == 558);
static_assert(offsetof(Yz1IndivisualInfo, OriginalSize64) == 582);
static_assert(offsetof(Yz1IndivisualInfo, CompressedSize64) == 590);
static_assert(sizeof(Yz1ExtractingInfoEx) == 1074);
static_assert(offsetof(Yz1ExtractingInfoEx, SourceFileName) == 8);
static_assert(offsetof(Yz1ExtractingInfoEx, DestFileName) == 524);
static_assert(offsetof(Yz1ExtractingInfoEx, CompressedSize) == 1040);
static_assert(offsetof(Yz1ExtractingInfoEx, Ratio) == 1052);
static_assert(offsetof(Yz1ExtractingInfoEx, DosTime) == 1056);
static_assert(offsetof(Yz1ExtractingInfoEx, Attribute) == 1058);
static_assert(offsetof(Yz1ExtractingInfoEx, Mode) == 1066);

typedef LRESULT(CALLBACK* YZ1_PROGRESS_PROC)(HWND, UINT, UINT, Yz1ExtractingInfoEx*);
typedef void* HARC;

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
