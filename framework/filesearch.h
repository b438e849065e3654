// File search over a pattern ("c:\\dir\\*.*") with the attribute filter of the framework:
// an entry is skipped when it carries any of the hidden, system, volume-label or directory
// bits that the request does not include. Asking for faDirectory alone therefore skips hidden,
// system and volume-label entries and still returns plain files (the caller looks at Attr);
// asking for all eight low bits (0xFF) skips nothing. Entries come in the file system's order
// with their full attribute word.
#pragma once
#include <cstdint>
#include <string>

#include <windows.h>

constexpr int32_t faReadOnly = 0x01;
constexpr int32_t faHidden = 0x02;
constexpr int32_t faSysFile = 0x04;
constexpr int32_t faVolumeID = 0x08;
constexpr int32_t faDirectory = 0x10;
constexpr int32_t faArchive = 0x20;
constexpr int32_t faAnyFile = 0x3F;

struct TSearchRec {
  int32_t Time = 0;  // last write as a local MS-DOS stamp (date in the high word)
  int64_t Size = 0;
  int32_t Attr = 0;  // the full attribute word, high bits included
  std::string Name;
  int32_t ExcludeAttr = 0;
  HANDLE FindHandle = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAA FindData{};
};

// 0 when an entry was found, else the platform's error code (ERROR_NO_MORE_FILES when nothing
// (more) matches). FindFirst closes its search itself when it finds nothing; FindClose may be
// called any number of times.
int32_t FindFirst(const std::string& path, int32_t attr, TSearchRec& f);
int32_t FindNext(TSearchRec& f);
void FindClose(TSearchRec& f);
