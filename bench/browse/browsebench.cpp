// browse-bench [SUBFOLDERS] [ROUNDS]
// Makes C:\Wide with SUBFOLDERS (default 10,000) subfolders in a scratch prefix (each holding a
// few files, every tenth a folder too), then, ROUNDS times (default 7) in one run:
//  - the peer: a plain FindFirstFileA/FindNextFileA enumeration of C:\Wide\*;
//  - the dialog: SHBrowseForFolderA through the headless driver, whose callback asks for
//    C:\Wide first (drives and C: read) and then for C:\Wide's first subfolder: the time of that
//    second request is the dialog reading C:\Wide with each child's has-subfolders test.
// Prints the medians and their ratio.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "shlobj.h"
#include "windows.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Timing {
  double expand_ms = 0;
  std::string first;
};

int CALLBACK Callback(HWND hwnd, UINT msg, LPARAM, LPARAM data) {
  if (msg != BFFM_INITIALIZED) return 0;
  auto* t = reinterpret_cast<Timing*>(data);
  SendMessageA(hwnd, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>("C:\\Wide"));
  Clock::time_point start = Clock::now();
  LRESULT found = SendMessageA(hwnd, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(t->first.c_str()));
  t->expand_ms = found ? ms_since(start) : -1;
  return 0;
}

long enumerate() {
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA("C:\\Wide\\*", &data);
  if (h == INVALID_HANDLE_VALUE) return 0;
  long folders = 0;
  do {
    bool dots = data.cFileName[0] == '.' && (!data.cFileName[1] || (data.cFileName[1] == '.' && !data.cFileName[2]));
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !dots) ++folders;
  } while (FindNextFileA(h, &data));
  FindClose(h);
  return folders;
}

}  // namespace

int main(int argc, char** argv) {
  long count = argc > 1 ? std::atol(argv[1]) : 10000;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  fs::path scratch = fs::temp_directory_path() / ("lqr-browse-bench-" + std::to_string(getpid()));
  setenv("WINEPREFIX", (scratch / "prefix").c_str(), 1);
  setenv("LQR_UI", "headless", 1);
  std::string script;
  for (int i = 0; i < rounds; ++i) script += "browse-cancel;";
  setenv("LQR_UI_SCRIPT", script.c_str(), 1);
  GetFileAttributesA("C:\\");  // makes the prefix
  fs::path wide = scratch / "prefix" / "drive_c" / "Wide";
  for (long i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Folder%05ld", i);
    fs::path child = wide / name;
    fs::create_directories(child);
    for (int f = 0; f < 3; ++f) std::ofstream(child / ("file" + std::to_string(f) + ".txt")) << f;
    if (i % 10 == 0) fs::create_directory(child / "Inner");
  }
  std::printf("C:\\Wide: %ld subfolders, %d rounds\n", count, rounds);
  std::fflush(stdout);

  // The headless driver prints its lines on standard output: keep them out of the figures.
  FILE* report = fdopen(dup(1), "w");
  if (!report || !std::freopen("/dev/null", "w", stdout)) return 1;
  std::vector<double> plain, dialog;
  long listed = 0;
  for (int r = 0; r < rounds; ++r) {
    Clock::time_point start = Clock::now();
    listed = enumerate();
    plain.push_back(ms_since(start));

    Timing t;
    t.first = "C:\\Wide\\Folder00000";
    BROWSEINFOA info{};
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = Callback;
    info.lParam = reinterpret_cast<LPARAM>(&t);
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    ILFree(chosen);
    dialog.push_back(t.expand_ms);
  }
  double p = median(plain), d = median(dialog);
  std::fprintf(report, "FindFirstFileA enumeration: %ld folders, median %.1f ms\n", listed, p);
  std::fprintf(report, "dialog opens C:\\Wide:       median %.1f ms (%.2fx the enumeration)\n", d, d / p);
  std::fclose(report);
  fs::remove_all(scratch);
  return 0;
}
