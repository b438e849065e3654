/*
 * Loads and frees each driver unit's library binding and calls a library's command entry. Also
 * looks names up on the search path, names and joins self-extractor files, raises assertion
 * errors, and runs the content tests' open probe.
 */
#include "driverkit.h"

#include <memory>

#include "atomicfile.h"
#include "pathutils.h"
#include "filters.h"
#include "streams.h"
#include "strutils.h"

namespace driverkit {

TArchiverDll& LoadBinding(TArchiverDll*& binding, const char* kindName, const char* dllName, const char* prefix) {
  if (binding) return *binding;
  // The binding is published only after LoadDll returns; if it raises, the unique_ptr deletes the
  // object and binding stays null.
  auto dll = std::make_unique<TArchiverDll>(kindName, dllName, prefix);
  dll->LoadDll();
  binding = dll.release();
  return *binding;
}

void FreeBinding(TArchiverDll*& binding) {
  TArchiverDll* dll = binding;
  // Cleared before the delete, so the pointer never refers to a freed object; with nothing loaded
  // it deletes null, which does nothing.
  binding = nullptr;
  delete dll;
}

int CallCommand(TCustomArchiverDll& dll, HWND hwnd, const std::string& cmdLine, std::string& output) {
  // The library writes into the string's existing characters; the caller sets its length
  // beforehand, and this call does not change it.
  return dll.ArchiverProc(hwnd, cmdLine, output.empty() ? nullptr : output.data(), static_cast<DWORD>(output.size()));
}

std::string FindOnSearchPath(const std::string& name) {
  char path[512] = {};
  DWORD n = SearchPathA(nullptr, name.c_str(), nullptr, sizeof path, path, nullptr);
  // SearchPathA returns the needed size when the buffer is too small, so any result of 512 or more
  // also gives an empty string.
  if (n == 0 || n >= sizeof path) return std::string();
  return std::string(path, n);
}

std::string SfxOutputName(const std::string& archiveName, const std::string& extension,
                          const std::string& destFolder) {
  std::string outName = ChangeFileExt(archiveName, extension);
  // e.g. C:\a\b.lzh with .exe and D:\out: ChangeFileExt gives C:\a\b.exe, then b.exe is combined
  // with D:\out.
  if (!destFolder.empty()) outName = MakeFileName(destFolder, ExtractFileName(outName));
  return outName;
}

namespace {
void CopyAll(TStream& from, TStream& to) {
  std::vector<char> buffer(1 << 20);
  for (;;) {
    int32_t n = from.Read(buffer.data(), static_cast<int32_t>(buffer.size()));
    // Stops at the first read that returns 0 or less.
    if (n <= 0) break;
    to.WriteBuffer(buffer.data(), n);
  }
}
}  // namespace

void WriteJoinedFile(const std::string& outName, const std::vector<std::string>& parts) {
  WriteFileAtomically(outName, [&](TStream& out) {
    for (const std::string& part : parts) {
      TFileStream in(part, fmOpenRead | fmShareDenyWrite);
      CopyAll(in, out);
    }
    // A size different from the final position raises EWriteError inside the writer.
    if (out.Size() != out.Position()) throw EWriteError("Stream write error");
  });
}

void AssertionFailed(const char* text, const char* unit, int line) {
  throw EAssertionFailed(std::string(text) + " (" + unit + ", line " + std::to_string(line) + ")");
}

bool LibraryOpens(TCustomArchiverDll& dll, const std::string& fileName) {
  try {
    // The probe passes no window and a fixed mode; a null handle means the library rejected the
    // file.
    HARC harc = dll.OpenArchive(nullptr, fileName, 0x00800002);
    if (!harc) return false;
    dll.CloseArchive(harc);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace driverkit
