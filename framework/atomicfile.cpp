#include "atomicfile.h"

#include <algorithm>

#include <windows.h>

#include "pathutils.h"
#include "strutils.h"
#include "sysutils.h"

namespace {
[[noreturn]] void Fail(const std::string& fileName, DWORD error) {
  throw EFCreateError("Cannot create file \"" + ExpandFileName(fileName) + "\". " + SysErrorMessage(error));
}
}  // namespace

void WriteFileAtomically(const std::string& fileName, std::string_view data) {
  std::string folder = ExtractFilePath(ExpandFileName(fileName));
  if (folder.empty()) folder = ".";
  char temp[MAX_PATH + 1] = {};
  if (!GetTempFileNameA(folder.c_str(), "~lq", 0, temp)) Fail(fileName, GetLastError());
  HANDLE h = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    DeleteFileA(temp);
    Fail(fileName, error);
  }
  bool ok = true;
  size_t done = 0;
  while (ok && done < data.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 30));
    DWORD written = 0;
    ok = WriteFile(h, data.data() + done, chunk, &written, nullptr) && written == chunk;
    done += written;
  }
  if (ok) ok = FlushFileBuffers(h) != FALSE;
  DWORD error = ok ? 0 : GetLastError();
  CloseHandle(h);
  if (ok && !MoveFileExA(temp, fileName.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    ok = false;
    error = GetLastError();
  }
  if (!ok) {
    DeleteFileA(temp);
    Fail(fileName, error ? error : ERROR_WRITE_FAULT);
  }
}
