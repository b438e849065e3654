// durable-bench [WRITES]
// Times WRITES (default 300) key writes of one INI file through WritePrivateProfileStringA and
// as many value writes through RegSetValueExA, each a read-modify-write that replaces the file
// durably under the folder lock, beside two peers replacing a file of the same size the bare
// POSIX way: temporary file + rename without any flush (what a crash can tear), and with the
// file and its folder flushed (the floor for a durable replacement). Prints writes per second.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "windows.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

bool bare_replace(const std::string& path, const std::string& bytes, bool flush) {
  std::string temp = path + ".new";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  if (flush) ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp.c_str(), path.c_str()) == 0;
  if (ok && flush) {
    int dir = open(fs::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = dir >= 0 && fsync(dir) == 0;
    if (dir >= 0) close(dir);
  }
  return ok;
}

void report(const char* what, long n, double seconds) {
  std::printf("%-44s %5ld writes in %7.3f s = %8.0f writes/s\n", what, n, seconds, n / seconds);
}

}  // namespace

int main(int argc, char** argv) {
  long writes = argc > 1 ? std::atol(argv[1]) : 300;
  std::random_device random;
  fs::path scratch = fs::temp_directory_path() / ("lqr-durable-bench-" + std::to_string(random()));
  fs::create_directories(scratch);
  setenv("WINEPREFIX", (scratch / "prefix").c_str(), 1);
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, sizeof(windows));  // creates the prefix
  int failures = 0;

  auto start = Clock::now();
  for (long i = 0; i < writes; ++i)
    if (!WritePrivateProfileStringA("Section", ("Key" + std::to_string(i)).c_str(), "value", "C:\\bench.ini")) ++failures;
  report("WritePrivateProfileStringA (new key each)", writes, seconds_since(start));
  fs::path ini = scratch / "prefix" / "drive_c" / "bench.ini";
  std::string ini_bytes(fs::file_size(ini), 'x');

  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Bench", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != 0)
    return 1;
  start = Clock::now();
  for (long i = 0; i < writes; ++i) {
    DWORD v = static_cast<DWORD>(i);
    if (RegSetValueExA(key, ("V" + std::to_string(i)).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4) != 0)
      ++failures;
  }
  report("RegSetValueExA (new value each)", writes, seconds_since(start));
  RegCloseKey(key);
  std::string hive_bytes(fs::file_size(scratch / "prefix" / "user.reg"), 'x');

  for (bool flush : {false, true}) {
    for (const auto& [name, bytes] : {std::pair{"INI", &ini_bytes}, std::pair{"hive", &hive_bytes}}) {
      std::string label = std::string("bare temp + rename, ") + (flush ? "flushed, " : "no flush, ") + name + " size";
      std::string path = (scratch / "bare.bin").string();
      start = Clock::now();
      for (long i = 0; i < writes; ++i)
        if (!bare_replace(path, *bytes, flush)) ++failures;
      report(label.c_str(), writes, seconds_since(start));
    }
  }
  std::printf("final sizes: INI %zu bytes, hive %zu bytes\n", ini_bytes.size(), hive_bytes.size());
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return failures ? 2 : 0;
}
