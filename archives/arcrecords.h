// Records and entry-point signatures shared with the archiver libraries. Layouts are fixed
// byte for byte (no padding): the libraries fill them in place.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include <windows.h>

// An open archive of a library; pointer-sized so that a library may hand out addresses.
typedef HANDLE HARC;

#pragma pack(push, 1)
struct TIndivisualInfo {
  DWORD OriginalSize;
  DWORD CompressedSize;
  DWORD Crc;
  DWORD Flag;
  DWORD OsType;
  WORD Ratio;
  WORD DosDate;
  WORD DosTime;
  char FileName[513];
  char Reserved[3];
  char Attribute[8];
  char Mode[8];
  // Filled by the binding, not by the library.
  FILETIME WriteTime;
  FILETIME AccessTime;
  FILETIME CreateTime;
  int64_t OriginalSize64;
  int64_t CompressedSize64;
};

struct TExtractingInfoEx {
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

static_assert(sizeof(TIndivisualInfo) == 598);
static_assert(offsetof(TIndivisualInfo, CompressedSize) == 4);
static_assert(offsetof(TIndivisualInfo, Crc) == 8);
static_assert(offsetof(TIndivisualInfo, Flag) == 12);
static_assert(offsetof(TIndivisualInfo, OsType) == 16);
static_assert(offsetof(TIndivisualInfo, Ratio) == 20);
static_assert(offsetof(TIndivisualInfo, DosDate) == 22);
static_assert(offsetof(TIndivisualInfo, DosTime) == 24);
static_assert(offsetof(TIndivisualInfo, FileName) == 26);
static_assert(offsetof(TIndivisualInfo, Attribute) == 542);
static_assert(offsetof(TIndivisualInfo, Mode) == 550);
static_assert(offsetof(TIndivisualInfo, WriteTime) == 558);
static_assert(offsetof(TIndivisualInfo, AccessTime) == 566);
static_assert(offsetof(TIndivisualInfo, CreateTime) == 574);
static_assert(offsetof(TIndivisualInfo, OriginalSize64) == 582);
static_assert(offsetof(TIndivisualInfo, CompressedSize64) == 590);

static_assert(sizeof(TExtractingInfoEx) == 1074);
static_assert(offsetof(TExtractingInfoEx, WriteSize) == 4);
static_assert(offsetof(TExtractingInfoEx, SourceFileName) == 8);
static_assert(offsetof(TExtractingInfoEx, DestFileName) == 524);
static_assert(offsetof(TExtractingInfoEx, CompressedSize) == 1040);
static_assert(offsetof(TExtractingInfoEx, Crc) == 1044);
static_assert(offsetof(TExtractingInfoEx, OsType) == 1048);
static_assert(offsetof(TExtractingInfoEx, Ratio) == 1052);
static_assert(offsetof(TExtractingInfoEx, DosDate) == 1054);
static_assert(offsetof(TExtractingInfoEx, DosTime) == 1056);
static_assert(offsetof(TExtractingInfoEx, Attribute) == 1058);
static_assert(offsetof(TExtractingInfoEx, Mode) == 1066);

// Number of bytes of a TIndivisualInfo that a library's FindFirst/FindNext fills.
constexpr size_t IndivisualInfoLibraryPart = offsetof(TIndivisualInfo, WriteTime);

// Text of a fixed-width field: up to its first 0, never past its end (a library may leave a
// field unterminated).
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  return std::string(field, n);
}

// Copies text into a fixed-width field, cut so that the terminating 0 always fits.
template <size_t N>
void SetFieldText(char (&field)[N], const std::string& text) {
  size_t n = text.size() < N - 1 ? text.size() : N - 1;
  text.copy(field, n);
  field[n] = 0;
}

// Progress procedure a library may call instead of sending messages (this layer passes null).
typedef int(WINAPI* LPARCHIVERPROC)(HWND hwnd, UINT uMsg, UINT nState, TExtractingInfoEx* lpEis);

// Entry points, after their prefix (e.g. "Yz1" + "OpenArchive").
typedef int(WINAPI* TArchiverMainProc)(HWND hwnd, LPCSTR szCmdLine, LPSTR szOutput, DWORD dwSize);
typedef HARC(WINAPI* TOpenArchiveProc)(HWND hwnd, LPCSTR szFileName, DWORD dwMode);
typedef int(WINAPI* TCloseArchiveProc)(HARC harc);
typedef int(WINAPI* TFindFirstProc)(HARC harc, LPCSTR szWildName, TIndivisualInfo* lpSubInfo);
typedef int(WINAPI* TFindNextProc)(HARC harc, TIndivisualInfo* lpSubInfo);
typedef int(WINAPI* TExtractMemProc)(HWND hwnd, LPCSTR szCmdLine, LPBYTE szBuffer, DWORD dwSize, int32_t* lpTime,
                                     LPWORD lpwAttr, LPDWORD lpdwWriteSize);
typedef BOOL(WINAPI* TCheckArchiveProc)(LPCSTR szFileName, int iMode);
typedef BOOL(WINAPI* TSetOwnerWindowExProc)(HWND hwnd, LPARCHIVERPROC lpArcProc);
typedef BOOL(WINAPI* TKillOwnerWindowExProc)(HWND hwnd);
typedef BOOL(WINAPI* TGetFileTimeExProc)(HARC harc, FILETIME* lpFileTime);
typedef BOOL(WINAPI* TGetSizeExProc)(HARC harc, int64_t* lpSize);
typedef int(WINAPI* TGetArchiveTypeProc)(LPCSTR szFileName);
