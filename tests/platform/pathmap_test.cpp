// Windows paths: normalisation, mapping to Unix paths and back, the current directory and the
// folder queries.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "dirnames.h"
#include "lqrprefix.h"
#include "pathmap.h"
#include "scratch_prefix.h"
#include "windows.h"

namespace fs = std::filesystem;

namespace {

// Written as the last error before calls that should fail, so an EXPECT on GetLastError proves the
// call set its own code and did not just leave an earlier one in place.
constexpr DWORD kJunk = 0xdeadbeef;

// Each test gets a scratch prefix, created by the prefix_ member before SetUp runs, whose drive_c
// holds files for the lookups. Data holds two names that differ only in case, so tests can check
// which one a case-insensitive lookup picks.
class Paths : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_c_ = fs::path(winapi::prefix_dir()) / "drive_c";
    ScratchPrefix::write(drive_c_ / "Program Files" / "LQRay" / "LQRay.exe", "MZ");
    ScratchPrefix::write(drive_c_ / "Data" / "readme.txt", "lower");
    ScratchPrefix::write(drive_c_ / "Data" / "README.TXT", "upper");
    ScratchPrefix::write(drive_c_ / "\xe8\xa1\xa8" / "File", "x");  // U+8868, CP932 95 5C
    // The relative rows in FullPathForms and the relative lookup in WindowsToUnix resolve against
    // this directory, so every test starts from C:\Program Files.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\Program Files"));
  }
  // The buffer is filled with 'x' so that a missing terminator or a stray write shows up. A return
  // of 0, or one not below the buffer size (the size needed), becomes "error N", so a failed row
  // prints its error code instead of garbage.
  static std::string full(const char* path) {
    char buffer[MAX_PATH];
    std::memset(buffer, 'x', sizeof(buffer));
    DWORD n = GetFullPathNameA(path, sizeof(buffer), buffer, nullptr);
    return n && n < sizeof(buffer) ? std::string(buffer, n) : "error " + std::to_string(GetLastError());
  }
  // Through the public call, as programs reach it.
  static std::string unix_of(const char* path) {
    // Three times MAX_PATH leaves room for the prefix directory and for names that take more bytes
    // on disk than in CP932; the two-byte name in WindowsToUnix maps to three bytes.
    char buffer[MAX_PATH * 3];
    SetLastError(kJunk);
    DWORD n = LqrGetUnixFileNameA(path, buffer, sizeof buffer);
    return n && n < sizeof buffer ? std::string(buffer, n) : "error " + std::to_string(GetLastError());
  }
  // Same contract as unix_of in the other direction: a Unix path in, a CP932 Windows path out, or
  // "error N".
  static std::string windows_of(const std::string& path) {
    char buffer[MAX_PATH];
    SetLastError(kJunk);
    DWORD n = LqrGetDosFileNameA(path.c_str(), buffer, sizeof buffer);
    return n && n < sizeof buffer ? std::string(buffer, n) : "error " + std::to_string(GetLastError());
  }

  ScratchPrefix prefix_;
  fs::path drive_c_;
};

TEST_F(Paths, FullPathForms) {
  struct Row {
    const char* in;
    const char* out;
  };
  const Row rows[] = {
      {"C:\\a\\b", "C:\\a\\b"},
      {"c:\\a\\\\b", "C:\\a\\b"},          // doubled separator, as joins produce
      {"C:/a/b", "C:\\a\\b"},
      {"C:\\a\\..\\b", "C:\\b"},
      {"C:\\a\\.\\b", "C:\\a\\b"},
      {"C:\\..\\..\\a", "C:\\a"},          // never above the root
      {"\\x", "C:\\x"},                   // root-relative
      {"x", "C:\\Program Files\\x"},      // relative
      {"..\\x", "C:\\x"},
      {"C:x", "C:\\Program Files\\x"},    // drive-relative on the current drive
      {"D:x", "D:\\x"},                   // drive-relative elsewhere: its root
      {"z:\\tmp", "Z:\\tmp"},
      {"C:\\a\\b\\", "C:\\a\\b\\"},
      {"C:\\a.", "C:\\a"},                // trailing dots of the last name go
      {"C:\\a \\b. ", "C:\\a \\b"},
      {"\\\\?\\C:\\a\\..\\b", "C:\\b"},
      {"C:\\\x95\x5c\\..\\x", "C:\\x"},  // 0x5C as a trail byte is not a separator
      {"C:\\\x83\x5c", "C:\\\x83\x5c"},
  };
  // Each row is streamed into the failure message, so a mismatch names its input.
  for (const auto& row : rows) EXPECT_EQ(row.out, full(row.in)) << row.in;

  char buffer[MAX_PATH];
  LPSTR part = nullptr;
  // The result is "C:\" (3 bytes), two bytes, "\", and two bytes: 8 in all. When the 4-byte buffer
  // is too small, the call returns 8 + 1 = 9, the size needed with the terminator.
  EXPECT_EQ(9u, GetFullPathNameA("C:\\\x83\x5c\\\x95\x5c", 4, buffer, &part)) << "size with terminator";
  EXPECT_EQ(8u, GetFullPathNameA("C:\\\x83\x5c\\\x95\x5c", sizeof(buffer), buffer, &part));
  // The file part starts after "C:\", two bytes and "\", that is at offset 3 + 2 + 1 = 6.
  EXPECT_EQ(buffer + 6, part);
}

TEST_F(Paths, Errors) {
  std::string long_name(300, 'a');
  // 3 + 300 = 303 characters, past MAX_PATH (260), so the lookup fails with
  // ERROR_FILENAME_EXCED_RANGE rather than with a not-found error.
  std::string long_path = "C:\\" + long_name;
  // Short enough as given, too long once made absolute against a deep current directory.
  std::string deep = "C:\\" + std::string(120, 'd') + "\\" + std::string(120, 'e');
  // The deep folders must exist on disk, or SetCurrentDirectoryA below would fail before the
  // length check is reached.
  fs::create_directories(drive_c_ / std::string(120, 'd') / std::string(120, 'e'));
  struct Row {
    std::string path;
    DWORD error;
  };
  // A missing last component gives ERROR_FILE_NOT_FOUND, while a missing or non-folder component
  // before it gives ERROR_PATH_NOT_FOUND. A file used as a folder counts as a missing folder.
  const Row rows[] = {
      {"C:\\a<b", ERROR_INVALID_NAME},
      {"C:\\a|b\\c", ERROR_INVALID_NAME},
      {"C:\\a:b", ERROR_INVALID_NAME},
      {"C:\\a*b", ERROR_INVALID_NAME},
      {long_path, ERROR_FILENAME_EXCED_RANGE},
      {"Q:\\x", ERROR_PATH_NOT_FOUND},           // no such drive
      {"C:\\missing\\file", ERROR_PATH_NOT_FOUND},
      {"C:\\missing", ERROR_FILE_NOT_FOUND},
      {"C:\\Data\\readme.txt\\x", ERROR_PATH_NOT_FOUND},
      {"\\\\server\\share\\x", ERROR_BAD_NETPATH},
      {"", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& row : rows) {
    SetLastError(kJunk);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(row.path.c_str())) << row.path;
    EXPECT_EQ(row.error, GetLastError()) << row.path;
  }
  // The current directory is now 3 + 120 + 1 + 120 = 244 characters. Joined with "\" and 100 more,
  // the full path reaches 345, past MAX_PATH.
  ASSERT_TRUE(SetCurrentDirectoryA(deep.c_str()));
  std::string relative(100, 'f');
  SetLastError(kJunk);
  EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileA(relative.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  // The overlong joined path is reported as ERROR_PATH_NOT_FOUND, not as
  // ERROR_FILENAME_EXCED_RANGE as the absolute long_path row above is.
  EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
}

TEST_F(Paths, WindowsToUnix) {
  const std::string c = drive_c_.string();
  struct Row {
    const char* in;
    std::string out;
  };
  const Row rows[] = {
      {"C:\\PROGRAM FILES\\lqray\\lqray.EXE", c + "/Program Files/LQRay/LQRay.exe"},
      {"C:\\Data\\README.TXT", c + "/Data/README.TXT"},  // an exact match wins
      {"C:\\Data\\readme.txt", c + "/Data/readme.txt"},
      {"c:\\program files\\New\\x.txt", c + "/Program Files/New/x.txt"},  // missing parts kept
      {"C:\\\\Data\\\\\\readme.txt", c + "/Data/readme.txt"},
      {"C:\\\x95\x5c\\file", c + "/\xe8\xa1\xa8/File"},
      {"C:\\", c},
      {"Z:\\tmp", "/tmp"},
      {"Z:\\", "/"},
      {"lqray\\LQRAY.exe", c + "/Program Files/LQRay/LQRay.exe"},
  };
  for (const auto& row : rows) EXPECT_EQ(row.out, unix_of(row.in)) << row.in;
  // ReadMe.TXT matches neither disk name exactly, so either case-insensitive match is accepted.
  std::string either = unix_of("C:\\Data\\ReadMe.TXT");
  EXPECT_TRUE(either == c + "/Data/readme.txt" || either == c + "/Data/README.TXT") << either;

  // The buffer contract: the size needed, terminator included, when the buffer is too small.
  const std::string exe = c + "/Program Files/LQRay/LQRay.exe";
  // Seven 'x' characters plus the terminator fill all 8 bytes, so the STREQ below proves that a
  // too-small buffer is left untouched.
  char small[8] = "xxxxxxx";
  EXPECT_EQ(exe.size() + 1, LqrGetUnixFileNameA("C:\\Program Files\\LQRay\\LQRay.exe", small, sizeof small));
  // A null buffer with size 0 is the size query: it gives the same needed size as the too-small
  // buffer.
  EXPECT_EQ(exe.size() + 1, LqrGetUnixFileNameA("C:\\Program Files\\LQRay\\LQRay.exe", nullptr, 0));
  EXPECT_STREQ("xxxxxxx", small);
  EXPECT_EQ("error " + std::to_string(ERROR_PATH_NOT_FOUND), unix_of("Q:\\x"));
  EXPECT_EQ("error " + std::to_string(ERROR_INVALID_NAME), unix_of("C:\\a<b"));
  // A null path is rejected as a bad parameter before any lookup.
  EXPECT_EQ("error " + std::to_string(ERROR_INVALID_PARAMETER), unix_of(nullptr));
}

TEST_F(Paths, UnixToWindows) {
  const std::string prefix = winapi::prefix_dir();
  // The link target is relative to dosdevices, so d: points at drive_c/Program Files. The mapping
  // back must then pick D: over C: for paths under that folder.
  fs::create_symlink("../drive_c/Program Files", fs::path(prefix) / "dosdevices" / "d:");
  struct Row {
    std::string in;
    const char* out;
  };
  const Row rows[] = {
      {drive_c_.string() + "/windows", "C:\\windows"},
      {prefix + "/dosdevices/c:/windows/system32", "C:\\windows\\system32"},
      {drive_c_.string() + "/Program Files/LQRay", "D:\\LQRay"},  // the longest matching drive
      {drive_c_.string() + "/\xe8\xa1\xa8/File", "C:\\\x95\x5c\\File"},
      {drive_c_.string() + "/new/../Data", "C:\\Data"},
      {"/tmp", "Z:\\tmp"},
      {"/", "Z:\\"},
  };
  for (const auto& row : rows) EXPECT_EQ(row.out, windows_of(row.in)) << row.in;
  // Only absolute Unix paths are mapped; a relative path and an empty one are rejected the same
  // way.
  EXPECT_EQ("error " + std::to_string(ERROR_INVALID_PARAMETER), windows_of("relative/x"));
  EXPECT_EQ("error " + std::to_string(ERROR_INVALID_PARAMETER), windows_of(""));
  // "Z:\tmp" is 6 characters, so the size query returns 7.
  EXPECT_EQ(std::string("Z:\\tmp").size() + 1, LqrGetDosFileNameA("/tmp", nullptr, 0));
}

TEST_F(Paths, CurrentDirectory) {
  char buffer[MAX_PATH];
  // The drive letter comes back upper-case and the trailing separator is dropped. The rest keeps
  // the case as given, not the case on disk ("LQRay").
  ASSERT_TRUE(SetCurrentDirectoryA("c:\\program files\\lqray\\"));
  std::memset(buffer, 'x', sizeof(buffer));
  DWORD n = GetCurrentDirectoryA(sizeof(buffer), buffer);
  EXPECT_EQ("C:\\program files\\lqray", std::string(buffer, n));
  // n is 22 for "C:\program files\lqray", so a 3-byte buffer gets 23, the size needed with the
  // terminator.
  EXPECT_EQ(n + 1, GetCurrentDirectoryA(3, buffer)) << "size needed, with the terminator";
  ASSERT_TRUE(SetCurrentDirectoryA(".."));
  n = GetCurrentDirectoryA(sizeof(buffer), buffer);
  EXPECT_EQ("C:\\program files", std::string(buffer, n));
  // "\" means the root of the current drive. The root alone keeps its trailing backslash.
  ASSERT_TRUE(SetCurrentDirectoryA("\\"));
  n = GetCurrentDirectoryA(sizeof(buffer), buffer);
  EXPECT_EQ("C:\\", std::string(buffer, n));

  struct Row {
    const char* path;
    DWORD error;
  };
  // A file gives ERROR_DIRECTORY. A missing last component gives ERROR_FILE_NOT_FOUND, and a
  // missing parent gives ERROR_PATH_NOT_FOUND.
  for (const Row& row : {Row{"C:\\Data\\readme.txt", ERROR_DIRECTORY}, Row{"C:\\nothing", ERROR_FILE_NOT_FOUND},
                         Row{"C:\\nothing\\deeper", ERROR_PATH_NOT_FOUND}}) {
    SetLastError(kJunk);
    EXPECT_FALSE(SetCurrentDirectoryA(row.path)) << row.path;
    EXPECT_EQ(row.error, GetLastError()) << row.path;
  }
  n = GetCurrentDirectoryA(sizeof(buffer), buffer);
  EXPECT_EQ("C:\\", std::string(buffer, n)) << "a failed change keeps the old directory";
}

TEST_F(Paths, SystemFolders) {
  char buffer[MAX_PATH];
  // "C:\windows" is 10 characters; on success the length excludes the terminator.
  EXPECT_EQ(10u, GetWindowsDirectoryA(buffer, sizeof(buffer)));
  EXPECT_STREQ("C:\\windows", buffer);
  // "C:\windows\system32" is 19 characters, so a 5-byte buffer gets 20, the size needed with the
  // terminator.
  EXPECT_EQ(20u, GetSystemDirectoryA(buffer, 5));
  EXPECT_EQ(19u, GetSystemDirectoryA(buffer, sizeof(buffer)));
  EXPECT_STREQ("C:\\windows\\system32", buffer);

  DWORD n = GetTempPathA(sizeof(buffer), buffer);
  ASSERT_GT(n, 3u);
  EXPECT_EQ('\\', buffer[n - 1]);
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(buffer));

  char name[MAX_PATH];
  // With unique 0 the call picks the number itself. Only "lqr", the first three characters of the
  // prefix, appear in the name, as the 11-character compare shows.
  UINT unique = GetTempFileNameA("C:\\Data", "lqrx", 0, name);
  ASSERT_NE(0u, unique);
  EXPECT_EQ(0, std::strncmp(name, "C:\\Data\\lqr", 11)) << name;
  // name + 8 skips "C:\Data\" (8 characters), leaving the file name on disk.
  EXPECT_TRUE(fs::exists(drive_c_ / "Data" / std::string(name + 8))) << "created for the caller";
  // A non-zero unique is returned as given and written in hex after the prefix, with ".tmp"
  // appended.
  EXPECT_EQ(0x12u, GetTempFileNameA("C:\\Data", "ab", 0x12, name));
  EXPECT_STREQ("C:\\Data\\ab12.tmp", name);
  SetLastError(kJunk);
  EXPECT_EQ(0u, GetTempFileNameA("C:\\nowhere", "x", 0, name));
  EXPECT_EQ(static_cast<DWORD>(ERROR_DIRECTORY), GetLastError());
}

TEST_F(Paths, SearchPath) {
  char buffer[MAX_PATH];
  LPSTR part = nullptr;
  // The missing first folder is skipped. ".exe" is appended because the name has no extension.
  DWORD n = SearchPathA("C:\\nothing;C:\\PROGRAM FILES\\LQRAY", "lqray", ".exe", sizeof(buffer), buffer, &part);
  // The path as built from the request; the file itself is found ignoring case.
  EXPECT_EQ("C:\\PROGRAM FILES\\LQRAY\\lqray.exe", std::string(buffer, n));
  EXPECT_STREQ("lqray.exe", part);
  // The previous result and this one are the same length, so n + 1 is also the size this request
  // needs when the buffer is too small.
  EXPECT_EQ(n + 1, SearchPathA("C:\\Program Files\\LQRay", "LQRay.exe", nullptr, 4, buffer, nullptr));
  SetLastError(kJunk);
  EXPECT_EQ(0u, SearchPathA("C:\\Data", "absent.exe", nullptr, sizeof(buffer), buffer, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());

  // Without a path: the default order ends with PATH, a Unix list reached through the drives.
  const char* saved = getenv("PATH");
  // PATH is saved here and restored at the end, since the rows below overwrite it for the whole
  // process.
  const std::string old_path = saved ? saved : "";
  fs::create_directories(drive_c_ / "Tools");
  std::ofstream(drive_c_ / "Tools" / "stub.sfx") << "x";
  // This folder lies outside the prefix, so it can only be reached through Z:, which maps to the
  // Unix root.
  fs::path host = fs::path(::testing::TempDir()) / "lqr-search-path";
  fs::create_directories(host);
  std::ofstream(host / "hoststub.sfx") << "x";
  std::string host_windows = "Z:" + (host / "hoststub.sfx").string();
  // The expected result is the Unix path under Z: with every '/' turned into '\'.
  for (char& c : host_windows) c = c == '/' ? '\\' : c;
  struct Row {
    std::string path;
    const char* name;
    std::string found;  // empty: not found
  } rows[] = {
      {"/nowhere:" + (drive_c_ / "Tools").string() + ":/usr/bin", "stub.sfx", "C:\\Tools\\stub.sfx"},
      {"C:\\nowhere;C:\\Tools", "stub.sfx", "C:\\Tools\\stub.sfx"},
      {"/usr/bin:" + host.string(), "hoststub.sfx", host_windows},
      {"/usr/bin", "stub.sfx", ""},
      {"", "stub.sfx", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    setenv("PATH", row.path.c_str(), 1);
    n = SearchPathA(nullptr, row.name, nullptr, sizeof(buffer), buffer, nullptr);
    // A failed search returns 0, so the string is empty and matches the rows whose found field is
    // empty.
    EXPECT_EQ(row.found, std::string(buffer, n));
  }
  setenv("PATH", old_path.c_str(), 1);
  fs::remove_all(host);
}

TEST_F(Paths, EnvironmentAndMessages) {
  char buffer[MAX_PATH];
  setenv("LQR_TEST_VALUE", "caf\xc3\xa9", 1);  // UTF-8 in the environment
  // The name is matched regardless of case. The value is four characters once converted, and the
  // return excludes the terminator.
  EXPECT_EQ(4u, GetEnvironmentVariableA("lqr_test_value", buffer, sizeof(buffer)));
  EXPECT_STREQ("caf?", buffer) << "not representable in CP932";
  // A 2-byte buffer gets 5: four characters plus the terminator.
  EXPECT_EQ(5u, GetEnvironmentVariableA("LQR_TEST_VALUE", buffer, 2));
  unsetenv("LQR_TEST_VALUE");
  SetLastError(kJunk);
  EXPECT_EQ(0u, GetEnvironmentVariableA("LQR_TEST_VALUE", buffer, sizeof(buffer)));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND), GetLastError());
  // Ten characters, the same as GetWindowsDirectoryA returns: "C:\windows".
  EXPECT_EQ(10u, GetEnvironmentVariableA("windir", buffer, sizeof(buffer)));

  struct Row {
    DWORD code;
    const char* text;
  };
  for (const Row& row : {Row{ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
                         Row{ERROR_SHARING_VIOLATION,
                             "The process cannot access the file because it is being used by another process."},
                         Row{ERROR_MOD_NOT_FOUND, "The specified module could not be found."}}) {
    // FORMAT_MESSAGE_MAX_WIDTH_MASK drops the line break. Without it, as with access denied below,
    // the text ends in "\r\n" and the count includes those two bytes.
    EXPECT_EQ(std::strlen(row.text), FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                                        FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                                    nullptr, row.code, 0, buffer, sizeof(buffer), nullptr));
    EXPECT_STREQ(row.text, buffer);
  }
  EXPECT_EQ(std::strlen("Access is denied.\r\n"),
            FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, buffer, sizeof(buffer), nullptr));
  SetLastError(kJunk);
  EXPECT_EQ(0u, FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x12345, 0, buffer, sizeof(buffer), nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND), GetLastError());
  SetLastError(kJunk);
  // Unlike the path calls, a too-small buffer here returns 0 with ERROR_INSUFFICIENT_BUFFER rather
  // than the size needed.
  EXPECT_EQ(0u, FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, buffer, 5, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
}

// Mapping remembers folders and their names between calls; changes made behind its back (here
// through std::filesystem, as another process would) must show at once, however quickly they
// follow each other.
class RememberedPaths : public Paths {
 protected:
  void SetUp() override {
    Paths::SetUp();
    // FoldersAreWatchedOnlyOnceScansAddUp passes 600 instead; 0 here makes every test below run
    // with folders remembered.
    winapi::cache_folder_names_from(0);  // remembered from the first lookup on
  }
  // A failed resolve is reported through EXPECT_TRUE, but the default-constructed out is still
  // returned, so the test continues.
  static winapi::ResolvedPath resolve(const std::string& path) {
    winapi::ResolvedPath out;
    DWORD error = 0;
    EXPECT_TRUE(winapi::resolve_path(path, out, error)) << path;
    return out;
  }
  static void touch(const fs::path& p) { std::ofstream(p) << "x"; }
};

TEST_F(RememberedPaths, ChangesByOthersShowAtOnce) {
  const fs::path data = drive_c_ / "Data";
  struct Step {
    const char* create;  // made behind the mapping's back (nullptr: none)
    const char* remove;
    const char* lookup;
    const char* unix_name;  // expected name on disk
    bool exists;
  };
  // Each step depends on the disk left by the ones before. After "new.txt" is removed, "New.Txt"
  // is the only remaining match, so step six still finds a file. Removing it in step seven leaves
  // "NEW.TXT" as asked, since nothing matches.
  const Step steps[] = {
      {nullptr, nullptr, "C:\\Data\\new.txt", "new.txt", false},  // reads and remembers the folder
      {"NEW.TXT", nullptr, "C:\\Data\\new.txt", "NEW.TXT", true},
      {nullptr, "NEW.TXT", "C:\\Data\\new.txt", "new.txt", false},
      {"New.Txt", nullptr, "C:\\Data\\NEW.txt", "New.Txt", true},
      {"new.txt", nullptr, "C:\\Data\\new.txt", "new.txt", true},  // the exact name wins
      {nullptr, "new.txt", "C:\\Data\\new.txt", "New.Txt", true},
      {nullptr, "New.Txt", "C:\\Data\\NEW.TXT", "NEW.TXT", false},
      {"\xef\xbd\x81.txt", nullptr, "C:\\Data\\\x82\x60.TXT", "\xef\xbd\x81.txt", true},  // fullwidth a, asked as A
  };
  // Creation comes before removal within a step, and both happen before the lookup, so the mapping
  // only learns of them on its own.
  for (const Step& step : steps) {
    if (step.create) touch(data / step.create);
    if (step.remove) fs::remove(data / step.remove);
    winapi::ResolvedPath r = resolve(step.lookup);
    EXPECT_EQ((data / step.unix_name).string(), r.unix) << step.lookup;
    EXPECT_EQ(step.exists, r.exists) << step.lookup;
    EXPECT_TRUE(r.parent_exists) << step.lookup;
  }
}

TEST_F(RememberedPaths, RememberedFoldersFollowTheDisk) {
  const std::string c = drive_c_.string();
  EXPECT_EQ(c + "/Data/readme.txt", resolve("C:\\DATA\\readme.txt").unix);
  EXPECT_EQ(c + "/Program Files/LQRay/LQRay.exe", resolve("c:\\program files\\lqray\\lqray.exe").unix);

  // Once DATA exists it matches "DATA" exactly, so readme.txt is sought there. It is absent,
  // though its parent is present.
  fs::create_directory(drive_c_ / "DATA");  // now the exact name
  touch(drive_c_ / "DATA" / "other.txt");
  winapi::ResolvedPath r = resolve("C:\\DATA\\readme.txt");
  EXPECT_EQ(c + "/DATA/readme.txt", r.unix);
  EXPECT_FALSE(r.exists);
  EXPECT_TRUE(r.parent_exists);

  // After the rename, no case of "program files" exists, so the parent folder is missing too.
  // GetFileAttributesA reports this as ERROR_PATH_NOT_FOUND.
  fs::rename(drive_c_ / "Program Files", drive_c_ / "Moved");
  r = resolve("c:\\program files\\lqray\\lqray.exe");
  EXPECT_FALSE(r.exists);
  EXPECT_FALSE(r.parent_exists);
  SetLastError(kJunk);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\Program Files\\LQRay\\LQRay.exe"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());

  // A folder replaced by a file of the same name.
  fs::create_directories(drive_c_ / "Moved" / "LQRay");
  EXPECT_TRUE(resolve("C:\\Moved\\LQRay\\x").parent_exists);
  fs::remove_all(drive_c_ / "Moved" / "LQRay");
  // The same name is now a file, so it cannot be a parent. A lookup of the name itself finds the
  // file under its disk case.
  touch(drive_c_ / "Moved" / "LQRay");
  r = resolve("C:\\Moved\\LQRay\\x");
  EXPECT_FALSE(r.exists);
  EXPECT_FALSE(r.parent_exists);
  r = resolve("C:\\Moved\\lqray");
  EXPECT_TRUE(r.exists);
  EXPECT_EQ(c + "/Moved/LQRay", r.unix);
}

TEST_F(RememberedPaths, ManyFilesThroughTheApi) {
  // As an extractor does: a temporary name, then a rename to the final one.
  ASSERT_TRUE(CreateDirectoryA("C:\\Out", nullptr));
  // Every new file first appears as ~tmp and then is renamed, so the remembered Out folder sees
  // one name created and another replaced each time.
  for (int i = 0; i < 300; ++i) {
    std::string name = "C:\\Out\\File" + std::to_string(i) + ".dat";
    HANDLE h = CreateFileA("C:\\Out\\~tmp", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << i;
    CloseHandle(h);
    ASSERT_TRUE(MoveFileExA("C:\\Out\\~tmp", name.c_str(), MOVEFILE_REPLACE_EXISTING)) << name;
  }
  // Exactly 300 entries: no ~tmp is left behind and every rename landed.
  EXPECT_EQ(300, std::distance(fs::directory_iterator(drive_c_ / "Out"), fs::directory_iterator()));
  // Each name is found in another case, and creating one anew in another case fails.
  for (int i = 0; i < 300; i += 37) {
    std::string upper = "C:\\OUT\\FILE" + std::to_string(i) + ".DAT";
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(upper.c_str())) << upper;
    SetLastError(kJunk);
    // CREATE_NEW must see the existing file through its other-case name and fail with
    // ERROR_FILE_EXISTS, rather than create a second file that differs only in case.
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileA(upper.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_EXISTS), GetLastError()) << upper;
  }
  ASSERT_TRUE(DeleteFileA("c:\\out\\file0.dat"));
  EXPECT_FALSE(fs::exists(drive_c_ / "Out" / "File0.dat"));
  // Once the file is gone, no name matches, so the path maps back as asked, in lower case.
  EXPECT_EQ((drive_c_ / "Out" / "file0.dat").string(), resolve("c:\\out\\file0.dat").unix);
}

TEST_F(RememberedPaths, ManyFoldersAtOnce) {
  // More folders than are remembered: those forgotten are read again, none goes stale.
  constexpr int kFolders = 80;
  for (int i = 0; i < kFolders; ++i) {
    fs::create_directories(drive_c_ / "Many" / std::to_string(i));
    // Each lookup reads its folder while it is still empty, so every folder is looked up once
    // before "NAME" is created behind the mapping's back.
    EXPECT_FALSE(resolve("C:\\Many\\" + std::to_string(i) + "\\name").exists);
  }
  for (int i = 0; i < kFolders; ++i) touch(drive_c_ / "Many" / std::to_string(i) / "NAME");
  for (int i = 0; i < kFolders; ++i) EXPECT_TRUE(resolve("C:\\Many\\" + std::to_string(i) + "\\name").exists) << i;
}

TEST_F(RememberedPaths, MoreChangesThanTheEventQueueHolds) {
  long limit = 0;
  // A zero or unreadable limit, or one too large to churn through quickly, skips the test.
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
  if (limit <= 0 || limit > 100000) GTEST_SKIP() << "event queue limit " << limit;
  const fs::path data = drive_c_ / "Data";
  EXPECT_FALSE(resolve("C:\\Data\\late.txt").exists);
  // Each pass makes at least a create and a delete event, so limit / 2 + 10 passes make more
  // events than the queue holds.
  for (long i = 0; i < limit / 2 + 10; ++i) {
    touch(data / "churn");
    fs::remove(data / "churn");
  }
  touch(data / "LATE.TXT");  // its event is lost with the overflow
  // The overflow itself must make the remembered Data folder be read again; otherwise LATE.TXT
  // would stay unseen.
  EXPECT_TRUE(resolve("C:\\Data\\late.txt").exists);
}

// Watching folders costs a process about 13 ms when it ends, so a program that looks up only a
// few names scans instead; one that reads many entries in scans starts the cache.
TEST_F(Paths, FoldersAreWatchedOnlyOnceScansAddUp) {
  // 700 entries, more than the threshold of 600 set in the child.
  for (int i = 0; i < 700; ++i) ScratchPrefix::write(drive_c_ / "Big" / ("f" + std::to_string(i)), "");
  // The check runs in a child whose exit status carries the result. _exit skips the parent's
  // teardown and destructors in the copy.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // An inotify descriptor shows up in /proc/self/fd as a link to "anon_inode:inotify"; finding
    // one means folders are being watched.
    auto watching = [] {
      for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(e.path(), error).string() == "anon_inode:inotify") return true;
      }
      return false;
    };
    auto exists = [](const char* path) {
      winapi::ResolvedPath out;
      DWORD error = 0;
      return winapi::resolve_path(path, out, error) && out.exists;
    };
    winapi::cache_folder_names_from(600);
    // Another case than on the disk: each lookup reads folders.
    for (int i = 0; i < 5; ++i)
      if (!exists("C:\\DATA\\readme.txt") || exists("C:\\DATA\\none.txt")) _exit(1);
    if (watching()) _exit(2);
    // Reading all 700 names of Big pushes the total past 600, so a watch must exist afterwards.
    if (exists("C:\\BIG\\none")) _exit(3);  // reads all 700 names
    if (!exists("C:\\BIG\\F1")) _exit(4);
    _exit(watching() ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "1: lookups wrong, 2: watching after a few small scans, 3/4: lookups in the "
                                       "big folder wrong, 5: not watching after many entries";
}

TEST_F(RememberedPaths, ForkedChildLeavesTheParentsViewAlone) {
  const fs::path data = drive_c_ / "Data";
  // The parent reads and remembers Data before the fork; the child then works on the same copied
  // state.
  EXPECT_FALSE(resolve("C:\\Data\\forked.txt").exists);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child looks names up in the same folder after making one behind the mapping's back.
    std::ofstream(data / "FORKED.TXT") << "x";
    winapi::ResolvedPath out;
    DWORD error = 0;
    bool ok = winapi::resolve_path("C:\\Data\\forked.txt", out, error) && out.exists;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  // The child must see the file it made. The parent must then see it too, because the child's
  // lookups do not change what the parent remembers.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  winapi::ResolvedPath r = resolve("C:\\Data\\forked.txt");
  EXPECT_TRUE(r.exists);
  EXPECT_EQ((data / "FORKED.TXT").string(), r.unix);
}

}  // namespace
