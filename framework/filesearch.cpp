/*
 * Wraps FindFirstFileA and FindNextFileA so that each call yields the next entry the attribute
 * filter keeps, copying its name, size, attributes and local MS-DOS time into the TSearchRec.
 * FindFirst works out the excluded bits once and keeps them in the record for FindNext. Errors
 * come back as platform codes, not exceptions.
 */
#include "filesearch.h"

#include <cstring>

namespace {

int32_t LastFindError() {
  DWORD error = GetLastError();
  // A zero last-error after a failed call is reported as ERROR_NO_MORE_FILES, so the end of a
  // search is never 0.
  return static_cast<int32_t>(error != 0 ? error : ERROR_NO_MORE_FILES);
}

// Only these four bits can exclude an entry; read-only and archive never do.
constexpr int32_t faSpecial = faHidden | faSysFile | faVolumeID | faDirectory;

// Steps over the entries the request excludes; fills the record from the first one kept.
int32_t FindMatchingFile(TSearchRec& f) {
  // For attr faDirectory, ExcludeAttr is ~0x10 & 0x1E = 0x0E. A hidden file (0x22) has bit 0x02
  // and is skipped, and a folder (0x10) is kept.
  while ((static_cast<int32_t>(f.FindData.dwFileAttributes) & f.ExcludeAttr) != 0) {
    if (!FindNextFileA(f.FindHandle, &f.FindData)) return LastFindError();
  }
  FILETIME local;
  WORD date = 0, time = 0;
  // If either conversion fails, Time is 0.
  if (FileTimeToLocalFileTime(&f.FindData.ftLastWriteTime, &local) && FileTimeToDosDateTime(&local, &date, &time))
    f.Time = static_cast<int32_t>((static_cast<uint32_t>(date) << 16) | time);
  else
    f.Time = 0;
  f.Size = static_cast<int64_t>((static_cast<uint64_t>(f.FindData.nFileSizeHigh) << 32) | f.FindData.nFileSizeLow);
  f.Attr = static_cast<int32_t>(f.FindData.dwFileAttributes);
  // strnlen stops at the array's end when no null byte is found.
  f.Name.assign(f.FindData.cFileName, strnlen(f.FindData.cFileName, sizeof f.FindData.cFileName));
  return 0;
}

}  // namespace

int32_t FindFirst(const std::string& path, int32_t attr, TSearchRec& f) {
  f.ExcludeAttr = ~attr & faSpecial;
  f.FindHandle = FindFirstFileA(path.c_str(), &f.FindData);
  if (f.FindHandle == INVALID_HANDLE_VALUE) {
    int32_t error = static_cast<int32_t>(GetLastError());
    return error != 0 ? error : ERROR_FILE_NOT_FOUND;
  }
  int32_t result = FindMatchingFile(f);
  // After a failed FindFirst the handle is already closed.
  if (result != 0) FindClose(f);
  return result;
}

int32_t FindNext(TSearchRec& f) {
  // After FindClose, FindNext reports ERROR_INVALID_HANDLE.
  if (f.FindHandle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  if (!FindNextFileA(f.FindHandle, &f.FindData)) return LastFindError();
  return FindMatchingFile(f);
}

void FindClose(TSearchRec& f) {
  if (f.FindHandle != INVALID_HANDLE_VALUE) ::FindClose(f.FindHandle);
  // The handle is reset, so a second call does nothing.
  f.FindHandle = INVALID_HANDLE_VALUE;
}
