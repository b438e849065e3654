// startmenu-bench make UNIXDIR ENTRIES  a Start-menu tree: 100 program folders of small links
// startmenu-bench floor UNIXDIR         readdir + lstat + getxattr per entry: the floor
// startmenu-bench find WINDIR           FindFileFolder for a name the tree does not hold (so it
//                                      walks every entry, pumping messages after each), with a
//                                      window shown through the driver of LQR_UI
// Each walk prints "<entries or result> <wall seconds> s <cpu seconds> cpu".
#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>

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
#include "floorwalk.h"
#include "update/startmenu.h"

namespace {

using benchwalk::Clock;
using benchwalk::CpuSeconds;
using benchwalk::Seconds;

int Make(const std::string& root, long entries) {
  constexpr long kFolders = 100;
  long per_folder = entries / kFolders - 1;  // the folder itself is an entry too
  if (per_folder < 1) per_folder = 1;
  for (long f = 0; f < kFolders; ++f) {
    std::filesystem::path folder = std::filesystem::path(root) / ("Program " + std::to_string(f));
    std::filesystem::create_directories(folder);
    for (long l = 0; l < per_folder; ++l) std::ofstream(folder / ("Shortcut " + std::to_string(l) + ".lnk")) << "L";
  }
  std::printf("%ld entries\n", kFolders * (per_folder + 1));
  return 0;
}

int Floor(const std::string& dir) {
  auto start = Clock::now();
  double cpu = CpuSeconds();
  long entries = benchwalk::FloorWalk(dir);
  std::printf("%ld %.4f s %.4f cpu\n", entries, Seconds(start), CpuSeconds() - cpu);
  return 0;
}

int Find(const std::string& dir) {
  Application->Initialize();
  Application->CreateForm(Form1);
  // A window on screen for the pumped messages to paint (showing the main window would run
  // discovery first).
  Application->CreateForm(Form2);
  Form2->Show();
  Form2->Repaint();
  auto start = Clock::now();
  double cpu = CpuSeconds();
  std::string found = FindFileFolder(dir, "Lumo-Q-Ray Ver3.0.lnk");
  double seconds = Seconds(start);
  cpu = CpuSeconds() - cpu;
  std::printf("%s %.4f s %.4f cpu\n", found.empty() ? "none" : found.c_str(), seconds, cpu);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "make" && argc == 4) return Make(argv[2], std::atol(argv[3]));
  if (mode == "floor" && argc == 3) return Floor(argv[2]);
  if (mode == "find" && argc == 3) return Find(argv[2]);
  std::fprintf(stderr, "usage: startmenu-bench make UNIXDIR ENTRIES | floor UNIXDIR | find WINDIR\n");
  return 2;
}
