// lqr-prefix run as a program on temporary prefixes: output, exit codes and error lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "file_util.h"
#include "process.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

using lqrtest::ReadFile;

struct Result {
  int code;
  std::string out, err;
};

class LqrPrefix : public ::testing::Test {
 protected:
  Result run(const std::vector<std::string>& args) {
    lqrtest::RunResult r = lqrtest::Run({LQR_BUILD_DIR "/bin/lqr-prefix", args, {{"WINEPREFIX", prefix_.string()}}});
    return Result{r.exit_code, r.out, r.err};
  }
  std::string describe(const std::vector<std::string>& args) {
    std::string s = "lqr-prefix";
    for (const auto& a : args) s += " " + a;
    return s;
  }

  lqrtest::TempDir dir_{"lqr-e2e"};
  const fs::path prefix_ = dir_.path() / "prefix";
};

TEST_F(LqrPrefix, InitAndRegistryRoundTrip) {
  ASSERT_EQ(0, run({"init", "--user", "taro", "--version", "win7", "--acp", "932"}).code);
  EXPECT_TRUE(fs::is_directory(prefix_ / "drive_c/users/taro/Desktop"));
  struct Row {
    std::vector<std::string> args;
    std::string out;
  } rows[] = {
      {{"reg", "query", "HKCU\\Software\\Wine"}, "\nHKEY_CURRENT_USER\\Software\\Wine\n    Version    REG_SZ    win7\n\n"},
      {{"reg", "add", "HKCU\\Software\\T", "/v", "D", "/t", "REG_DWORD", "/d", "0x2a"}, ""},
      {{"reg", "add", "hkcu\\Software\\T", "/v", "名前", "/d", "値"}, ""},
      {{"reg", "add", "HKEY_CURRENT_USER\\Software\\T", "/v", "B", "/t", "REG_BINARY", "/d", "01ff"}, ""},
      {{"reg", "add", "HKCU\\Software\\T", "/v", "M", "/t", "REG_MULTI_SZ", "/d", "a\\0b"}, ""},
      {{"reg", "add", "HKCU\\Software\\T", "/v", "E", "/t", "REG_EXPAND_SZ", "/d", "%TEMP%"}, ""},
      {{"reg", "add", "HKCU\\Software\\T\\Sub"}, ""},
      {{"reg", "query", "HKCU\\Software\\T"},
       "\nHKEY_CURRENT_USER\\Software\\T\n"
       "    D    REG_DWORD    0x2a\n"
       "    名前    REG_SZ    値\n"
       "    B    REG_BINARY    01FF\n"
       "    M    REG_MULTI_SZ    a\\0b\n"
       "    E    REG_EXPAND_SZ    %TEMP%\n"
       "\nHKEY_CURRENT_USER\\Software\\T\\Sub\n"},
      {{"reg", "delete", "HKCU\\Software\\T", "/v", "D"}, ""},
      {{"reg", "query", "HKCU\\Software\\T", "/v", "b"}, "\nHKEY_CURRENT_USER\\Software\\T\n    b    REG_BINARY    01FF\n\n"},
      {{"reg", "add", "HKCR\\.yz1", "/ve", "/d", "Yz1"}, ""},
      {{"reg", "query", "HKLM\\Software\\Classes\\.yz1"},
       "\nHKEY_LOCAL_MACHINE\\Software\\Classes\\.yz1\n    (Default)    REG_SZ    Yz1\n\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(describe(row.args));
    Result r = run(row.args);
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ(row.out, r.out);
    EXPECT_EQ("", r.err);
  }
  // The value written through the code page sits in the hive as Unicode escapes.
  EXPECT_NE(std::string::npos, ReadFile(prefix_ / "user.reg").find("\"\\x540d\\x524d\"=\"\\x5024\""));
}

TEST_F(LqrPrefix, FailuresPrintTheWindowsMessage) {
  ASSERT_EQ(0, run({"init"}).code);
  struct Row {
    std::vector<std::string> args;
    std::string err;
  } rows[] = {
      {{"reg", "query", "HKCU\\Software\\Nothing"}, "The system cannot find the file specified.\n"},
      {{"reg", "query", "HKCU\\Software\\Wine", "/v", "Nothing"}, "The system cannot find the file specified.\n"},
      {{"reg", "delete", "HKCU\\Software\\Wine", "/v", "Nothing"}, "The system cannot find the file specified.\n"},
      {{"reg", "query", "HKXX\\Software"}, "The configuration registry key is invalid.\n"},
      {{"reg", "add", "HKCU\\x", "/v", "n", "/t", "REG_DWORD", "/d", "zz"}, "The parameter is incorrect.\n"},
      {{"reg", "add", "HKCU\\x", "/v", "n", "/t", "REG_BINARY", "/d", "123"}, "The parameter is incorrect.\n"},
      {{"reg", "add", "HKCU\\x", "/v", "n", "/t", "REG_WHAT", "/d", "1"}, "The parameter is incorrect.\n"},
      {{"reg", "delete", "HKCU\\Software\\Wine"}, "The parameter is incorrect.\n"},
      {{"path", "-u", "c:\\a<b"}, "The filename, directory name, or volume label syntax is incorrect.\n"},
      {{"ini", "set", "c:\\no\\such\\x.ini", "s", "k", "v"}, "The system cannot find the path specified.\n"},
      {{"ini", "get", "x.ini", "s"}, "The parameter is incorrect.\n"},
      {{"dir", "c:\\windows\\nothing*"}, "The system cannot find the file specified.\n"},
      {{"attrib", "c:\\missing.txt"}, "The system cannot find the file specified.\n"},
      {{"attrib", "+Q", "c:\\windows"}, "The parameter is incorrect.\n"},
      {{"init", "--version", "win95"}, "The parameter is incorrect.\n"},
      {{"init", "--acp", "abc"}, "The parameter is incorrect.\n"},
      {{"init", "--user"}, "The parameter is incorrect.\n"},
      {{"bogus"}, "The parameter is incorrect.\n"},
      {{}, "The parameter is incorrect.\n"},
  };
  std::string hive = ReadFile(prefix_ / "user.reg");
  for (const auto& row : rows) {
    SCOPED_TRACE(describe(row.args));
    Result r = run(row.args);
    EXPECT_EQ(1, r.code);
    EXPECT_EQ(row.err, r.err);
    EXPECT_EQ("", r.out);
  }
  EXPECT_EQ(hive, ReadFile(prefix_ / "user.reg")) << "a failed command changed the hive";
}

TEST_F(LqrPrefix, PathsListingsAttributesAndIni) {
  ASSERT_EQ(0, run({"init"}).code);
  fs::create_directories(prefix_ / "drive_c/t/Sub");
  for (const char* name : {"b.txt", "A.txt", "_x", "日本.txt"}) std::ofstream(prefix_ / "drive_c/t" / name) << "x";
  const std::string canonical = fs::canonical(prefix_).string();
  struct Row {
    std::vector<std::string> args;
    std::string out;
  } rows[] = {
      {{"path", "-u", "C:\\T\\\\sub\\..\\B.TXT"}, canonical + "/drive_c/t/b.txt\n"},
      {{"path", "-w", canonical + "/drive_c/t/A.txt"}, "C:\\t\\A.txt\n"},
      {{"path", "-w", "/etc"}, "Z:\\etc\n"},
      {{"dir", "c:\\t\\*"},
       "0x00000010\t.\n0x00000010\t..\n0x00000020\tA.txt\n0x00000020\tb.txt\n0x00000010\tSub\n"
       "0x00000020\t_x\n0x00000020\t日本.txt\n"},
      {{"dir", "c:\\t\\*.TXT"}, "0x00000020\tA.txt\n0x00000020\tb.txt\n0x00000020\t日本.txt\n"},
      {{"attrib", "c:\\t\\A.txt"}, "0x00000020\tc:\\t\\A.txt\n"},
      {{"attrib", "+H", "+R", "-A", "c:\\t\\A.txt"}, ""},
      {{"attrib", "c:\\t\\a.TXT"}, "0x00000003\tc:\\t\\a.TXT\n"},
      {{"attrib", "-0x3", "+0x2000", "c:\\t\\A.txt"}, ""},
      {{"attrib", "c:\\t\\A.txt"}, "0x00002000\tc:\\t\\A.txt\n"},
      {{"ini", "get", "win.ini", "Intl", "iCountry", "1"}, "1\n"},
      {{"ini", "set", "WIN.INI", "Intl", "iCountry", "81"}, ""},
      {{"ini", "get", "win.ini", "intl", "ICOUNTRY"}, "81\n"},
      {{"ini", "set", "c:\\t\\s.ini", "設定", "名前", "値"}, ""},
      {{"ini", "get", "c:\\t\\s.ini", "設定", "名前"}, "値\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(describe(row.args));
    Result r = run(row.args);
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ(row.out, r.out);
  }
  EXPECT_EQ("[Intl]\r\niCountry=81\r\n", ReadFile(prefix_ / "drive_c/windows/win.ini"));
  // INI files hold ANSI (CP932) text.
  EXPECT_EQ("[\x90\xdd\x92\xe8]\r\n\x96\xbc\x91\x4f=\x92\x6c\r\n", ReadFile(prefix_ / "drive_c/t/s.ini"));
}

TEST_F(LqrPrefix, ConcurrentWritersLoseNothing) {
  ASSERT_EQ(0, run({"init"}).code);
  std::vector<std::unique_ptr<lqrtest::Child>> writers;
  for (int i = 0; i < 12; ++i)
    writers.push_back(std::make_unique<lqrtest::Child>(lqrtest::RunOptions(
        LQR_BUILD_DIR "/bin/lqr-prefix", {"reg", "add", "HKCU\\Software\\P", "/v", "v" + std::to_string(i), "/d", "x"},
        {{"WINEPREFIX", prefix_.string()}})));
  for (auto& writer : writers) ASSERT_TRUE(writer->Wait(60).has_value());
  Result r = run({"reg", "query", "HKCU\\Software\\P"});
  ASSERT_EQ(0, r.code) << r.err;
  for (int i = 0; i < 12; ++i)
    EXPECT_NE(std::string::npos, r.out.find("    v" + std::to_string(i) + "    REG_SZ    x\n")) << r.out;
}

TEST_F(LqrPrefix, MissingPrefixIsCreatedOnFirstUse) {
  Result r = run({"reg", "query", "HKLM\\System\\CurrentControlSet\\Control\\Nls\\CodePage", "/v", "ACP"});
  EXPECT_EQ(0, r.code) << r.err;
  EXPECT_EQ("\nHKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Nls\\CodePage\n    ACP    REG_SZ    932\n\n", r.out);
  EXPECT_TRUE(fs::is_symlink(prefix_ / "dosdevices/c:"));
}

}  // namespace
