// What crosses the boundary between the archive layer and an archiver library: the archive
// handle, the two records a library fills and the form of a progress procedure. Layouts are
// fixed byte for byte (no padding): the libraries fill the records in place.
#pragma once
#include <cstddef>
#include <cstdint>

#include "windows.h"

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
  // Filled by the caller's binding, never by the library.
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

// Progress procedure a library may call instead of sending messages; a non-zero answer stops it.
typedef int(WINAPI* LPARCHIVERPROC)(HWND hwnd, UINT uMsg, UINT nState, TExtractingInfoEx* lpEis);
