#include "scratch.h"

#include <stdexcept>

#include <windows.h>

namespace lqr_arc {

namespace {
// Removes what is in folder (ending with a backslash) and then the folder; links are removed,
// never followed.
void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      std::string path = folder + name;
      bool folderItself = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                          !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
      if (folderItself) {
        RemoveTree(path + "\\");
      } else {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  RemoveDirectoryA(folder.substr(0, folder.size() - 1).c_str());
}
}  // namespace

TScratchFolder::TScratchFolder() {
  char temp[MAX_PATH], unique[MAX_PATH];
  DWORD n = GetTempPathA(MAX_PATH, temp);
  if (n == 0 || n >= MAX_PATH) throw std::runtime_error("the temporary folder cannot be found");
  // The empty file GetTempFileNameA makes claims the name; the folder is that name with ".d".
  if (GetTempFileNameA(temp, "lqa", 0, unique) == 0)
    throw std::runtime_error("no scratch folder can be made in the temporary folder");
  FClaim = unique;
  if (!CreateDirectoryA((FClaim + ".d").c_str(), nullptr)) {
    DeleteFileA(FClaim.c_str());
    throw std::runtime_error("no scratch folder can be made in the temporary folder");
  }
  FPath = FClaim + ".d\\";
}

TScratchFolder::~TScratchFolder() {
  RemoveTree(FPath);
  DeleteFileA(FClaim.c_str());
}

}  // namespace lqr_arc
