/*
 * Copies files for the update through the Windows file API. CopyFileData streams the source in 1
 * MiB pieces into a file it creates, deleting that file on any failure. CopyFileDurably flushes
 * the copy under its final name, while CopyWholeFile writes beside the destination and renames
 * over it.
 */
#include "filecopy.h"

#include <memory>

#include <windows.h>

#include "updatefsops.h"

namespace {
// Big enough that the per-call cost vanishes, small enough for any file size.
constexpr DWORD kCopyPiece = 1u << 20;

// Owns one handle and closes it when the scope ends, so each early return in CopyFileData releases
// the files it opened.
class THandleCloser {
 public:
  explicit THandleCloser(HANDLE h) : FHandle(h) {}
  ~THandleCloser() {
    if (FHandle != INVALID_HANDLE_VALUE) CloseHandle(FHandle);
  }
  HANDLE Get() const { return FHandle; }
  // Closes now; false when closing failed.
  bool Close() {
    // Clears the member before closing, so the destructor never closes the same handle twice.
    HANDLE h = FHandle;
    FHandle = INVALID_HANDLE_VALUE;
    return CloseHandle(h) != FALSE;
  }
  THandleCloser(const THandleCloser&) = delete;
  THandleCloser& operator=(const THandleCloser&) = delete;

 private:
  HANDLE FHandle;
};

// DeleteFileA can change the last error, so the caller's error is set again afterwards. A zero
// error becomes ERROR_WRITE_FAULT, so a failure never reads as success.
bool Fail(const std::string& copyName, DWORD error) {
  DeleteFileA(copyName.c_str());
  SetLastError(error ? error : ERROR_WRITE_FAULT);
  return false;
}

// The copy's data reaches the disk before it is closed (flush), or is only on its way there.
bool CopyFileData(const std::string& source, const std::string& copyName, bool keepMetadata, bool flush) {
  DWORD attributes = GetFileAttributesA(source.c_str());
  THandleCloser in(CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (in.Get() == INVALID_HANDLE_VALUE || attributes == INVALID_FILE_ATTRIBUTES) return false;
  THandleCloser out(CreateNewFile(copyName));
  if (out.Get() == INVALID_HANDLE_VALUE) return false;

  std::unique_ptr<char[]> piece(new char[kCopyPiece]);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in.Get(), piece.get(), kCopyPiece, &got, nullptr)) return Fail(copyName, GetLastError());
    // A zero-byte read marks the end of the source; an empty source gives an empty copy.
    if (got == 0) break;
    if (!WriteAll(out.Get(), piece.get(), got)) return Fail(copyName, GetLastError());
  }
  if (keepMetadata) {
    FILETIME created{}, accessed{}, written{};
    if (!GetFileTime(in.Get(), &created, &accessed, &written) ||
        !SetFileTime(out.Get(), &created, &accessed, &written))
      return Fail(copyName, GetLastError());
  }
  if (!(flush ? FlushFile(out.Get()) : StartWriteBack(out.Get()))) return Fail(copyName, GetLastError());
  if (!out.Close()) return Fail(copyName, GetLastError());
  if (keepMetadata && !SetAttributes(copyName, attributes)) return Fail(copyName, GetLastError());
  return true;
}

}  // namespace

bool CopyFileDurably(const std::string& source, const std::string& copyName, bool keepMetadata) {
  return CopyFileData(source, copyName, keepMetadata, true);
}

bool CopyWholeFile(const std::string& source, const std::string& destination) {
  std::string copyName = destination + ".~lqrcopy";
  DeleteFileA(copyName.c_str());  // a leftover of an interrupted copy
  if (!CopyFileData(source, copyName, false, false)) return false;
  if (!MoveEntry(copyName, destination, true, false)) {
    // The rename's error is kept across the cleanup delete, so the caller sees why the move
    // failed.
    DWORD error = GetLastError();
    DeleteFileA(copyName.c_str());
    SetLastError(error);
    return false;
  }
  return true;
}
