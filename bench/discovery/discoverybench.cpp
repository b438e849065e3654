// discovery-bench make UNIXDIR FILES   a tree of about FILES files in 10x10x10 folders
// discovery-bench floor UNIXDIR...     readdir + lstat + getxattr per entry: the floor
// discovery-bench discover             the updater's discovery, searching window shown, through
//                                      the display driver of LQR_UI (prefix from WINEPREFIX)
// Each walk prints "<what> <wall seconds> s <cpu seconds> cpu"; on a shared machine the
// process's CPU time (user + system) is the steadier of the two.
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

namespace {

using benchwalk::Clock;
using benchwalk::CpuSeconds;
using benchwalk::Seconds;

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

int Floor(int argc, char** argv) {
  auto start = Clock::now();
  double cpu = CpuSeconds();
  long entries = 0;
  for (int i = 2; i < argc; ++i) entries += benchwalk::FloorWalk(argv[i]);
  std::printf("%ld %.4f s %.4f cpu\n", entries, Seconds(start), CpuSeconds() - cpu);
  return 0;
}

int Discover() {
  Application->Initialize();
  Application->CreateForm(Form1);
  Application->CreateForm(Form2);
  Form2->Show();
  Form2->Repaint();
  auto start = Clock::now();
  double cpu = CpuSeconds();
  Form1->FindInstallation();
  double seconds = Seconds(start);
  cpu = CpuSeconds() - cpu;
  Form2->Hide();
  std::printf("%s %.4f s %.4f cpu\n", Form1->FFoundPath.c_str(), seconds, cpu);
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
