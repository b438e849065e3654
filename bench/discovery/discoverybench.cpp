// discovery-bench make UNIXDIR FILES   a tree of about FILES files in 10x10x10 folders
// discovery-bench floor UNIXDIR...     readdir + lstat + getxattr per entry: the floor
// discovery-bench discover             the updater's discovery, searching window shown, through
//                                      the display driver of LQR_UI (prefix from WINEPREFIX)
// Each walk prints "<entries> entries <seconds> s".
#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "F_update.h"
#include "Fmessage.h"
#include "application.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

int Make(const std::string& root, long files) {
  long per_leaf = files / 1000;
  if (per_leaf < 1) per_leaf = 1;
  long made = 0;
  for (int a = 0; a < 10; ++a)
    for (int b = 0; b < 10; ++b)
      for (int c = 0; c < 10; ++c) {
        std::filesystem::path leaf = std::filesystem::path(root) / ("Group" + std::to_string(a)) /
                                     ("Set" + std::to_string(b)) / ("Part" + std::to_string(c));
        std::filesystem::create_directories(leaf);
        for (long f = 0; f < per_leaf && made < files; ++f, ++made)
          std::ofstream(leaf / ("Data" + std::to_string(f) + ".dat")) << f;
      }
  std::printf("%ld files\n", made);
  return 0;
}

long Walk(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return 0;
  long entries = 0;
  char value[64];
  while (dirent* e = readdir(d)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    std::string path = dir + "/" + e->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    ++entries;
    (void)lgetxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value);
    if (S_ISDIR(st.st_mode)) entries += Walk(path);
  }
  closedir(d);
  return entries;
}

int Floor(int argc, char** argv) {
  auto start = Clock::now();
  long entries = 0;
  for (int i = 2; i < argc; ++i) entries += Walk(argv[i]);
  std::printf("%ld entries %.4f s\n", entries, Seconds(start));
  return 0;
}

int Discover() {
  Application->Initialize();
  Application->CreateForm(Form1);
  Application->CreateForm(Form2);
  Form2->Show();
  Form2->Repaint();
  auto start = Clock::now();
  Form1->FindInstallation();
  double seconds = Seconds(start);
  Form2->Hide();
  std::printf("%s %.4f s\n", Form1->FFoundPath.c_str(), seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "make" && argc == 4) return Make(argv[2], std::atol(argv[3]));
  if (mode == "floor" && argc > 2) return Floor(argc, argv);
  if (mode == "discover" && argc == 2) return Discover();
  std::fprintf(stderr, "usage: discovery-bench make UNIXDIR FILES | floor UNIXDIR... | discover\n");
  return 2;
}
