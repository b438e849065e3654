// What the walk benchmarks share: their clocks, and the floor they are measured against, a plain
// walk doing readdir + lstat + getxattr per entry (what any walk that reads attributes must do).
#pragma once
#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>

#include <chrono>
#include <cstring>
#include <string>

namespace benchwalk {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// CPU time of the process (user + system), in seconds.
inline double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Entries below dir, each listed, stat'ed and its stored attributes read.
inline long FloorWalk(const std::string& dir) {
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
    if (S_ISDIR(st.st_mode)) entries += FloorWalk(path);
  }
  closedir(d);
  return entries;
}

}  // namespace benchwalk
