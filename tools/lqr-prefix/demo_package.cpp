// The demo's update package: its files are laid out in a scratch folder under "LQRPack" and
// packed from there by the Yz1 library, the same library that the updater extracts with.
#include <cstdio>

#include "commands.h"
#include "demo.h"

namespace lqr_prefix::demo {
namespace {

const char* const kStageFolder = "c:\\windows\\temp\\lqr-demo-package";

// Removes a folder with everything in it; what cannot go stays (the scratch folder only).
void remove_tree(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      std::string path = folder + "\\" + name;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        remove_tree(path);
      else
        DeleteFileA(path.c_str());
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  RemoveDirectoryA(folder.c_str());
}

typedef int(WINAPI* Yz1Proc)(HWND, LPCSTR, LPSTR, DWORD);

}  // namespace

bool make_package(const std::string& archive, const std::vector<DemoFile>& files) {
  remove_tree(kStageFolder);
  try {
    for (const DemoFile& f : files) write_file(std::string(kStageFolder) + "\\LQRPack\\" + f.name, f.bytes, true);
  } catch (...) {
    remove_tree(kStageFolder);
    throw;
  }
  HMODULE library = LoadLibraryA("YYZ32.DLL");
  FARPROC entry = library ? GetProcAddress(library, "Yz1") : nullptr;
  if (!entry) {
    DWORD error = GetLastError();
    std::fprintf(stderr, "lqr-prefix: the Yz1 library (YYZ32.DLL) cannot be loaded\n");
    if (library) FreeLibrary(library);
    remove_tree(kStageFolder);
    SetLastError(error);
    return false;
  }
  // No window: the library works silently. -i keeps one line per entry out of its output. The
  // password is built into the updater, so a costly key derivation would protect nothing: -k0.
  // Blocks of 4 MiB let the extraction decode two at once on two cores, for 0.2% more bytes.
  std::string command = std::string("c -c3 -i -k0 -b4 \"-p") + kPackagePassword + "\" \"" + archive + "\" \"" + kStageFolder +
                        "\\\" LQRPack";
  char output[4096] = {};
  int code = reinterpret_cast<Yz1Proc>(reinterpret_cast<void (*)()>(entry))(nullptr, command.c_str(), output,
                                                                             sizeof output);
  FreeLibrary(library);
  remove_tree(kStageFolder);
  if (code != 0) {
    std::fprintf(stderr, "lqr-prefix: packing %s failed (%d): %s\n", to_utf8(archive).c_str(), code,
                 to_utf8(output).c_str());
    SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  report("package", archive);
  return true;
}

}  // namespace lqr_prefix::demo
