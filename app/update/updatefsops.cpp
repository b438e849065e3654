/*
 * Each wrapper makes its platform call, turns the result into a bool or handle, then fires the
 * change hook through Noted, so the caller still reads the call's own error afterwards.
 */
#include "updatefsops.h"

#include <algorithm>

#include <lqrfile.h>

void (*GFileChangeHook)() = nullptr;

void NoteFileChange() {
  if (GFileChangeHook) GFileChangeHook();
}

namespace {
// Saves GetLastError before the hook runs and restores it after, so anything the hook calls cannot
// overwrite the error the caller reports; the result passes through unchanged.
template <class T>
T Noted(T result) {
  DWORD error = GetLastError();
  NoteFileChange();
  SetLastError(error);
  return result;
}
}  // namespace

bool MoveEntry(const std::string& from, const std::string& to, bool replace, bool writeThrough) {
  DWORD flags = (writeThrough ? MOVEFILE_WRITE_THROUGH : 0) | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  return Noted(MoveFileExA(from.c_str(), to.c_str(), flags) != FALSE);
}

bool LinkEntry(const std::string& existing, const std::string& link) {
  return Noted(CreateHardLinkA(link.c_str(), existing.c_str(), nullptr) != FALSE);
}

bool RemoveFileEntry(const std::string& path) { return Noted(DeleteFileA(path.c_str()) != FALSE); }

bool MakeFolder(const std::string& path) { return Noted(CreateDirectoryA(path.c_str(), nullptr) != FALSE); }

bool RemoveEmptyFolder(const std::string& path) { return Noted(RemoveDirectoryA(path.c_str()) != FALSE); }

bool SetAttributes(const std::string& path, DWORD attributes) {
  return Noted(SetFileAttributesA(path.c_str(), attributes) != FALSE);
}

HANDLE CreateNewFile(const std::string& path) {
  return Noted(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool WriteAll(HANDLE file, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  bool ok = true;
  while (ok && size > 0) {
    // Each write is capped at 1 GiB so its length fits a DWORD: 3 GiB takes three calls.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    DWORD written = 0;
    ok = WriteFile(file, bytes, chunk, &written, nullptr) && written == chunk;
    if (ok) {
      bytes += written;
      size -= written;
    } else if (GetLastError() == ERROR_SUCCESS) {
      SetLastError(ERROR_DISK_FULL);
    }
  }
  return Noted(ok);
}

bool FlushFile(HANDLE file) { return Noted(FlushFileBuffers(file) != FALSE); }

// Skips Noted, so the hook does not run for this call.
bool StartWriteBack(HANDLE file) { return lqr_StartWriteBack(file) != FALSE; }

bool FlushVolume(HANDLE anyFileOnIt) { return Noted(lqr_FlushVolume(anyFileOnIt) != FALSE); }
