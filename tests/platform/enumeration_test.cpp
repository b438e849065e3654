// FindFirstFileA/FindNextFileA: NTFS order and the Windows wildcard rules.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "scratch_prefix.h"
#include "windows.h"

namespace fs = std::filesystem;

namespace {

constexpr DWORD kJunk = 0xdeadbeef;

class Enumeration : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(winapi::prefix_dir()) / "drive_c" / "E";
    // Created in an order unrelated to the expected one.
    for (const char* name : {"~tmp", "Zeta.TXT", "b.txt", "_x", "x.txt.bak", "B2.TXT", "a.b.c", ".hidden", "readme",
                             "\xc3\x84.dat", "\xe8\xa1\xa8"})
      ScratchPrefix::write(dir_ / name, name);
    fs::create_directory(dir_ / "a");
  }

  // Names found for a pattern, in enumeration order; "error N" when the search fails.
  static std::vector<std::string> list(const std::string& pattern) {
    WIN32_FIND_DATAA data;
    std::memset(&data, 0xCC, sizeof(data));
    SetLastError(kJunk);
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return {"error " + std::to_string(GetLastError())};
    std::vector<std::string> names;
    do {
      names.push_back(data.cFileName);
      std::memset(&data, 0xCC, sizeof(data));
    } while (FindNextFileA(find, &data));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_MORE_FILES), GetLastError());
    EXPECT_TRUE(FindClose(find));
    return names;
  }

  ScratchPrefix prefix_;
  fs::path dir_;
};

using Names = std::vector<std::string>;

TEST_F(Enumeration, NtfsOrder) {
  // Upper-cased UTF-16 ordinal: '.' < 'A'..'Z' < '_' < '~' < U+00C4 < U+8868, whatever the case on disk.
  // A-umlaut has no CP932 form: reported as '?', still sorted by its real name.
  const Names expected = {".",        "..",       ".hidden", "a",  "a.b.c", "b.txt",  "B2.TXT",
                          "readme",   "x.txt.bak", "Zeta.TXT", "_x", "~tmp",  "?.dat", "\x95\x5c"};
  EXPECT_EQ(expected, list("C:\\E\\*"));
  EXPECT_EQ(expected, list("c:\\e\\*.*"));
  Names root = list("C:\\*");
  ASSERT_FALSE(root.empty());
  EXPECT_NE(".", root.front()) << "a drive root has no dot entries";
}

TEST_F(Enumeration, Wildcards) {
  struct Row {
    const char* pattern;
    Names names;
  };
  const Row rows[] = {
      {"*.txt", {"b.txt", "B2.TXT", "Zeta.TXT"}},              // not x.txt.bak
      {"*.", {".", "..", "a", "readme", "_x", "~tmp", "\x95\x5c"}},  // names without a dot
      {"?", {"a", "\x95\x5c"}},
      {"b?.txt", {"b.txt", "B2.TXT"}},                         // '?' before a dot may match nothing
      {"A*", {"a", "a.b.c"}},
      {"*.B*", {"a.b.c", "x.txt.bak"}},
      {"*T.*", {"b.txt", "B2.TXT", "x.txt.bak", "Zeta.TXT", "?.dat"}},  // ".*" may be nothing at the end
      {"?????", {"a", "_x", "~tmp", "\x95\x5c"}},              // up to five before a dot or the end
      {"READ?E", {"readme"}},
      {"readme", {"readme"}},                                   // no wildcard: that entry
      {"README.", {"readme"}},
      {"\x95\x5c", {"\x95\x5c"}},
      {"nothing*", {"error 2"}},
      {"nothing", {"error 2"}},
  };
  for (const auto& row : rows) EXPECT_EQ(row.names, list(std::string("C:\\E\\") + row.pattern)) << row.pattern;

  EXPECT_EQ(Names{"error 3"}, list("C:\\E\\missing\\*"));
  EXPECT_EQ(Names{"error 2"}, list("C:\\E\\"));
  EXPECT_EQ(Names{"error 123"}, list("C:\\E\\a|b*"));
  EXPECT_EQ(Names{"error 206"}, list("C:\\" + std::string(300, 'x') + "\\*"));
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\E"));
  EXPECT_EQ((Names{"b.txt", "B2.TXT", "Zeta.TXT"}), list("*.TXT"));
  EXPECT_EQ((Names{"b.txt", "B2.TXT", "Zeta.TXT"}), list("C:*.TXT"));
}

TEST_F(Enumeration, EntryDataAndHandles) {
  WIN32_FIND_DATAA data;
  std::memset(&data, 0xCC, sizeof(data));
  HANDLE find = FindFirstFileA("C:\\E\\zeta.txt", &data);
  ASSERT_NE(INVALID_HANDLE_VALUE, find);
  EXPECT_STREQ("Zeta.TXT", data.cFileName);
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE), data.dwFileAttributes);
  EXPECT_EQ(8u, data.nFileSizeLow);
  EXPECT_EQ(0u, data.nFileSizeHigh);
  EXPECT_EQ('\0', data.cAlternateFileName[0]);
  FILETIME written = data.ftLastWriteTime;
  HANDLE file = CreateFileA("C:\\E\\Zeta.TXT", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME from_handle;
  ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &from_handle));
  EXPECT_EQ(written.dwLowDateTime, from_handle.dwLowDateTime);
  EXPECT_EQ(written.dwHighDateTime, from_handle.dwHighDateTime);
  SetLastError(kJunk);
  EXPECT_FALSE(FindNextFileA(find, &data));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NO_MORE_FILES), GetLastError());
  // Search and file handles do not close each other.
  SetLastError(kJunk);
  EXPECT_FALSE(CloseHandle(find));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  EXPECT_FALSE(FindClose(file));
  EXPECT_TRUE(FindClose(find));
  EXPECT_TRUE(CloseHandle(file));
  SetLastError(kJunk);
  EXPECT_FALSE(FindClose(find));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

}  // namespace
