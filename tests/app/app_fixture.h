// Helpers of the updater's tests: a private prefix for in-process tests, Windows-path file
// fixtures made through the platform, and executables with a chosen checksum.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <windows.h>

#include "test_prefix.h"

namespace apptest {

// WINEPREFIX for the whole test program, removed at its end; the platform makes the layout on
// first use.
class PrefixEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    prefix_ = std::make_unique<lqrtest::ScratchPrefix>("lqr-app");
    setenv("LQR_UI", "null", 1);
  }
  void TearDown() override { prefix_.reset(); }
  static std::filesystem::path DriveC() {
    return std::filesystem::path(std::getenv("WINEPREFIX")) / "drive_c";
  }

 private:
  std::unique_ptr<lqrtest::ScratchPrefix> prefix_;
};

// Bytes whose checksum (0xFF bytes left out, end-around folding) is sum; a little text first so
// that the file looks like something.
inline std::string BytesWithSum(unsigned sum, const std::string& lead = "MZ") {
  std::string bytes = lead;
  unsigned total = 0;
  for (unsigned char c : bytes)
    if (c != 0xFF) total += c;
  unsigned rest = sum >= total ? sum - total : sum + 0xFFFF - total;
  for (; rest >= 0xFE; rest -= 0xFE) bytes += '\xFE';
  if (rest) bytes += static_cast<char>(rest);
  return bytes;
}

// Creates every missing folder of a Windows path.
inline void MakeFolders(const std::string& path) {
  for (size_t i = 3; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '\\') continue;
    std::string part = path.substr(0, i);
    DWORD a = GetFileAttributesA(part.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) continue;
    ASSERT_TRUE(CreateDirectoryA(part.c_str(), nullptr)) << part << " error " << GetLastError();
  }
}

// Writes a file (and its folders) by Windows path.
inline void PutFile(const std::string& path, const std::string& bytes) {
  MakeFolders(path.substr(0, path.rfind('\\')));
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path << " error " << GetLastError();
  DWORD written = 0;
  if (!bytes.empty()) {
    EXPECT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  }
  CloseHandle(h);
}

inline void AddAttributes(const std::string& path, DWORD bits) {
  DWORD a = GetFileAttributesA(path.c_str());
  ASSERT_NE(a, INVALID_FILE_ATTRIBUTES) << path;
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), a | bits)) << path << " error " << GetLastError();
  ASSERT_EQ(GetFileAttributesA(path.c_str()) & bits, bits) << path;
}

}  // namespace apptest
