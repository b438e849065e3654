// enumeration-bench [ENTRIES]
// Builds a tree of about ENTRIES entries (default 100,000) in 10x10x10 folders inside a scratch
// prefix, walks it once through FindFirstFileA/FindNextFileA (every entry's attribute word, as
// discovery needs it), once with find(1) and once with plain readdir + lstat + getxattr (the
// floor for a walk that needs attribute words), and prints entries per second for each.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "windows.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

long make_tree(const fs::path& root, long entries) {
  long made = 0;
  long folders = 10 + 100 + 1000;
  long per_leaf = (entries - folders + 999) / 1000;
  for (int a = 0; a < 10; ++a)
    for (int b = 0; b < 10; ++b)
      for (int c = 0; c < 10; ++c) {
        fs::path leaf = root / ("Group" + std::to_string(a)) / ("Set" + std::to_string(b)) / ("Part" + std::to_string(c));
        fs::create_directories(leaf);
        for (long f = 0; f < per_leaf; ++f) std::ofstream(leaf / ("Data" + std::to_string(f) + ".dat")) << f;
        made += per_leaf;
      }
  return made + folders;
}

// Every entry below folder, with its attribute word; links are not followed.
long walk(const std::string& folder, DWORD& mix) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "\\*.*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  long count = 0;
  do {
    const char* name = data.cFileName;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    ++count;
    mix ^= data.dwFileAttributes;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(data.dwFileAttributes & 0xFFFFFF00))
      count += walk(folder + "\\" + name, mix);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return count;
}

long floor_walk(const std::string& folder) {
  DIR* d = opendir(folder.c_str());
  if (!d) return 0;
  long count = 0;
  struct stat st;
  char text[64];
  while (dirent* e = readdir(d)) {
    const char* name = e->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    std::string path = folder + "/" + name;
    if (fstatat(dirfd(d), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    lgetxattr(path.c_str(), "user.DOSATTRIB", text, sizeof(text));
    ++count;
    if (S_ISDIR(st.st_mode)) count += floor_walk(path);
  }
  closedir(d);
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  long entries = argc > 1 ? std::atol(argv[1]) : 100000;
  std::random_device random;
  fs::path scratch = fs::temp_directory_path() / ("lqr-enum-bench-" + std::to_string(random()));
  fs::create_directories(scratch);
  setenv("WINEPREFIX", (scratch / "prefix").c_str(), 1);
  fs::path tree = scratch / "prefix" / "drive_c" / "Tree";
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, sizeof(windows));
  GetFileAttributesA(windows);  // creates the prefix
  long made = make_tree(tree, entries);
  std::printf("tree: %ld entries in %s\n", made, tree.c_str());

  // Warm the cache once, then one timed run of each.
  std::string quiet = "find '" + tree.string() + "' -printf '' ";
  if (std::system(quiet.c_str()) != 0) return 1;

  DWORD mix = 0;
  auto start = Clock::now();
  long found = walk("C:\\Tree", mix);
  double ours = seconds_since(start);
  std::printf("FindFirstFileA: %ld entries in %.3f s = %.0f entries/s (attributes mix 0x%X)\n", found, ours,
              found / ours, mix);

  start = Clock::now();
  if (std::system(quiet.c_str()) != 0) return 1;
  double theirs = seconds_since(start);
  std::printf("find -printf '': %ld entries in %.3f s = %.0f entries/s\n", made, theirs, made / theirs);
  start = Clock::now();
  long floor_count = floor_walk(tree.string());
  double floor = seconds_since(start);
  std::printf("readdir+lstat+getxattr: %ld entries in %.3f s = %.0f entries/s\n", floor_count, floor,
              floor_count / floor);
  std::printf("ratio: FindFirstFileA takes %.2fx the time of find, %.2fx the floor\n", ours / theirs, ours / floor);

  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return found == made ? 0 : 2;
}
