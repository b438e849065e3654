// Attribute words: stored bits in user.DOSATTRIB, dot-files, read-only from permissions,
// symbolic links as reparse points; the same word from GetFileAttributesA and enumeration.
#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "scratch_prefix.h"
#include "windows.h"

namespace fs = std::filesystem;

namespace {

// Put into the last-error slot before a call that should fail, so the later check proves that call
// set the error itself rather than leaving an earlier value in place.
constexpr DWORD kJunk = 0xdeadbeef;

// Each test gets its own ScratchPrefix and a folder C:\A inside it. The folder holds files, a
// subfolder and four symbolic links, all built on the host side, so the words Windows reports can
// be checked against what was stored directly.
class Attributes : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(winapi::prefix_dir()) / "drive_c" / "A";
    fs::create_directories(dir_ / "folder");
    // Every file gets one byte of content. Each name picks out the case that one row of
    // WordsFromTheFileSystem checks.
    for (const char* name : {"plain", ".dotfile", "readonly", "stored", "system-dir-bit", "garbage"})
      ScratchPrefix::write(dir_ / name, "x");
    // Only the write bits are removed and no xattr is set on this file, so its READONLY bit can
    // come from permissions alone.
    fs::permissions(dir_ / "readonly", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    set_raw("stored", "0x2022");         // not-content-indexed | archive | hidden
    set_raw("system-dir-bit", "0x14");   // the directory bit is the file type's, not stored
    set_raw("garbage", "hidden");        // not the text form: ignored
    // Link targets are relative to C:\A. loop points back at C:\A itself and dangling points at
    // nothing, yet both must still be enumerated and named.
    fs::create_symlink("plain", dir_ / "link-file");
    fs::create_symlink("folder", dir_ / "link-dir");
    fs::create_symlink(".", dir_ / "loop");
    fs::create_symlink("missing", dir_ / "dangling");
  }
  // Stores the text exactly as given, with no terminator, so a test controls the raw form,
  // malformed values included.
  void set_raw(const char* name, const std::string& text) {
    ASSERT_EQ(0, setxattr((dir_ / name).c_str(), "user.DOSATTRIB", text.data(), text.size(), 0)) << name;
  }
  // Returns "absent" whenever getxattr fails, which covers a file with nothing stored. A value
  // longer than 64 bytes also makes the read fail.
  std::string raw(const char* name) {
    char text[64];
    ssize_t n = getxattr((dir_ / name).c_str(), "user.DOSATTRIB", text, sizeof(text));
    return n < 0 ? "absent" : std::string(text, static_cast<size_t>(n));
  }

  ScratchPrefix prefix_;
  fs::path dir_;
};

TEST_F(Attributes, WordsFromTheFileSystem) {
  const std::map<std::string, DWORD> expected = {
      {".", FILE_ATTRIBUTE_DIRECTORY},
      {"..", FILE_ATTRIBUTE_DIRECTORY},
      {"plain", FILE_ATTRIBUTE_ARCHIVE},
      {".dotfile", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN},
      {"readonly", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY},
      {"stored", 0x2022},
      {"system-dir-bit", FILE_ATTRIBUTE_SYSTEM},
      {"garbage", FILE_ATTRIBUTE_ARCHIVE},
      {"folder", FILE_ATTRIBUTE_DIRECTORY},
      {"link-file", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE},
      {"link-dir", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY},
      {"loop", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY},
      {"dangling", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE},
  };
  std::map<std::string, DWORD> seen;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA("C:\\A\\*.*", &data);
  ASSERT_NE(INVALID_HANDLE_VALUE, find);
  do seen[data.cFileName] = data.dwFileAttributes;
  while (FindNextFileA(find, &data));
  FindClose(find);
  // Equal sizes, together with every expected name being looked up, mean no extra entry was
  // reported.
  EXPECT_EQ(expected.size(), seen.size());
  for (const auto& [name, word] : expected) {
    EXPECT_EQ(word, seen[name]) << name << " enumerated";
    // Dot entries exist only in enumeration, so they are skipped for the by-name lookup.
    if (name == "." || name == "..") continue;
    EXPECT_EQ(word, GetFileAttributesA(("C:\\A\\" + name).c_str())) << name << " by name";
  }
  // The drive root reads as a bare directory word, with no archive bit.
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY), GetFileAttributesA("C:\\"));
}

TEST_F(Attributes, SetFileAttributesStoresBitsAndPermissions) {
  struct Row {
    DWORD set;
    DWORD read;
    const char* stored;
  };
  // Each row gives the word set, the word read back and the raw xattr afterwards. ARCHIVE alone
  // (0x20) is a file's default, so nothing is stored. NORMAL reads back as itself but stores
  // "0x0". For a file, the DIRECTORY bit is dropped: 0x2030 is set and 0x2020 is read and stored.
  // READONLY never reaches the xattr.
  const Row rows[] = {
      {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, 0x6, "0x6"},
      {FILE_ATTRIBUTE_ARCHIVE, 0x20, "absent"},        // the default needs nothing stored
      {FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_NORMAL, "0x0"},
      {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, 0x21, "absent"},
      {FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_DIRECTORY, 0x2020, "0x2020"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.set);
    ASSERT_TRUE(SetFileAttributesA("C:\\A\\plain", row.set));
    // A different case in the path checks that the lookup ignores case.
    EXPECT_EQ(row.read, GetFileAttributesA("c:\\a\\PLAIN"));
    EXPECT_EQ(row.stored, raw("plain"));
    // READONLY is kept as the owner write permission instead of a stored bit.
    bool writable = (fs::status(dir_ / "plain").permissions() & fs::perms::owner_write) != fs::perms::none;
    EXPECT_EQ(!(row.set & FILE_ATTRIBUTE_READONLY), writable);
  }
  // On a folder the DIRECTORY bit comes from the file type. Setting NORMAL clears the stored bits,
  // and a folder's default leaves the xattr absent.
  ASSERT_TRUE(SetFileAttributesA("C:\\A\\folder", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN), GetFileAttributesA("C:\\A\\folder"));
  ASSERT_TRUE(SetFileAttributesA("C:\\A\\folder", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY), GetFileAttributesA("C:\\A\\folder"));
  EXPECT_EQ("absent", raw("folder"));

  // A path that does not exist must fail with ERROR_FILE_NOT_FOUND.
  SetLastError(kJunk);
  EXPECT_FALSE(SetFileAttributesA("C:\\A\\none", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST_F(Attributes, CreateFileAppliesRequestedAttributes) {
  HANDLE file = CreateFileA("C:\\A\\new", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  DWORD written = 0;
  // READONLY is applied to the file only; the handle that created it keeps its write access.
  EXPECT_TRUE(WriteFile(file, "data", 4, &written, nullptr)) << "the creating handle may still write";
  CloseHandle(file);
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY),
            GetFileAttributesA("C:\\A\\new"));
  // Overwriting a hidden file without asking for hidden again is refused.
  ASSERT_TRUE(SetFileAttributesA("C:\\A\\new", FILE_ATTRIBUTE_HIDDEN));
  // CREATE_ALWAYS over a hidden file with NORMAL is refused. Asking for HIDDEN succeeds, reports
  // ERROR_ALREADY_EXISTS, adds ARCHIVE and drops the earlier READONLY.
  SetLastError(kJunk);
  EXPECT_EQ(INVALID_HANDLE_VALUE,
            CreateFileA("C:\\A\\new", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  file = CreateFileA("C:\\A\\new", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
  CloseHandle(file);
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE), GetFileAttributesA("C:\\A\\new"));
}

}  // namespace
