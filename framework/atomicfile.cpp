/*
 * Replaces a file whole by writing into a temporary file in the target's folder, flushing it to
 * disk and renaming it over the target. Any exception on the way deletes the temporary file and
 * propagates. The string overload hands the stream overload a writer that pushes its bytes in
 * chunks.
 */
#include "atomicfile.h"

#include <algorithm>

#include <windows.h>

#include "pathutils.h"
#include "streams.h"
#include "strutils.h"
#include "sysutils.h"

namespace {
[[noreturn]] void Fail(const std::string& fileName, DWORD error) {
  throw EFCreateError("Cannot create file \"" + ExpandFileName(fileName) + "\". " + SysErrorMessage(error));
}
}  // namespace

void WriteFileAtomically(const std::string& fileName, const std::function<void(TStream& out)>& fill) {
  std::string folder = ExtractFilePath(ExpandFileName(fileName));
  if (folder.empty()) folder = ".";
  char temp[MAX_PATH + 1] = {};
  // With unique 0, GetTempFileNameA creates the empty file itself, which reserves the name.
  if (!GetTempFileNameA(folder.c_str(), "~lq", 0, temp)) Fail(fileName, GetLastError());
  try {
    {
      // The inner block closes the stream before MoveFileExA runs, so the rename acts on a closed
      // file.
      TFileStream out(temp, fmCreate);
      fill(out);
      if (!FlushFileBuffers(out.Handle())) Fail(fileName, GetLastError());
    }
    if (!MoveFileExA(temp, fileName.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      Fail(fileName, GetLastError());
  } catch (...) {
    DeleteFileA(temp);
    throw;
  }
}

void WriteFileAtomically(const std::string& fileName, std::string_view data) {
  WriteFileAtomically(fileName, [&](TStream& out) {
    HANDLE h = static_cast<THandleStream&>(out).Handle();
    for (size_t done = 0; done < data.size();) {
      // Each write is at most 2^30 bytes, which fits a DWORD; 3 GiB of data goes in three writes.
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 30));
      DWORD written = 0;
      if (!WriteFile(h, data.data() + done, chunk, &written, nullptr)) Fail(fileName, GetLastError());
      // A short write counts as a failure and is reported as ERROR_WRITE_FAULT.
      if (written != chunk) Fail(fileName, ERROR_WRITE_FAULT);
      done += written;
    }
  });
}
