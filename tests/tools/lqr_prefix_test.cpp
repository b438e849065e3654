// lqr-prefix run as a program on temporary prefixes: output, exit codes and error lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "file_util.h"
#include "process.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

using lqrtest::ReadFile;

// The exit code and both output streams of one lqr-prefix run, copied out of lqrtest::RunResult.
struct Result {
  int code;
  std::string out, err;
};

// Each test gets its own temporary directory with prefix_ inside it, and every run points
// WINEPREFIX there. Tests therefore never share registry or files.
class LqrPrefix : public ::testing::Test {
 protected:
  Result run(const std::vector<std::string>& args) {
    lqrtest::RunResult r = lqrtest::Run({LQR_BUILD_DIR "/bin/lqr-prefix", args, {{"WINEPREFIX", prefix_.string()}}});
    return Result{r.exit_code, r.out, r.err};
  }
  // Builds the command line as text for SCOPED_TRACE, so a failing table row names its arguments.
  // Arguments are joined by single spaces without quoting.
  std::string describe(const std::vector<std::string>& args) {
    std::string s = "lqr-prefix";
    for (const auto& a : args) s += " " + a;
    return s;
  }

  lqrtest::TempDir dir_{"lqr-e2e"};
  const fs::path prefix_ = dir_.path() / "prefix";
};

// The rows run in order against one prefix, so each query sees what the earlier adds and deletes
// left behind.
TEST_F(LqrPrefix, InitAndRegistryRoundTrip) {
  ASSERT_EQ(0, run({"init", "--user", "taro", "--version", "win7", "--acp", "932"}).code);
  EXPECT_TRUE(fs::is_directory(prefix_ / "drive_c/users/taro/Desktop"));
  // Each row's out is the exact standard output. The rows also show several rules. Root names are
  // accepted in any case and long form. REG_BINARY data is printed in upper case (01ff becomes
  // 01FF). A value name is matched without case (/v b finds B). A write under HKCR shows up under
  // HKLM\Software\Classes.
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
      // The rest of what reg.exe takes: 64-bit numbers, REG_NONE, the default value without /v,
      // another separator for REG_MULTI_SZ, and /va (every value, subkeys kept).
      {{"reg", "add", "HKCU\\Software\\U", "/v", "Q", "/t", "REG_QWORD", "/d", "0x1122334455667788"}, ""},
      {{"reg", "add", "HKCU\\Software\\U", "/v", "Q10", "/t", "reg_qword", "/d", "18446744073709551615"}, ""},
      {{"reg", "add", "HKCU\\Software\\U", "/v", "N", "/t", "REG_NONE", "/d", "0a"}, ""},
      {{"reg", "add", "HKCU\\Software\\U", "/d", "plain", "/f"}, ""},
      {{"reg", "add", "HKCU\\Software\\U", "/v", "L", "/t", "REG_MULTI_SZ", "/s", "#", "/d", "x#y"}, ""},
      {{"reg", "add", "HKCU\\Software\\U\\Kept"}, ""},
      {{"reg", "query", "HKCU\\Software\\U"},
       "\nHKEY_CURRENT_USER\\Software\\U\n"
       "    Q    REG_QWORD    0x1122334455667788\n"
       "    Q10    REG_QWORD    0xffffffffffffffff\n"
       "    N    REG_NONE    0A\n"
       "    (Default)    REG_SZ    plain\n"
       "    L    REG_MULTI_SZ    x\\0y\n"
       "\nHKEY_CURRENT_USER\\Software\\U\\Kept\n"},
      {{"reg", "delete", "HKCU\\Software\\U", "/va", "/f"}, ""},
      {{"reg", "query", "HKCU\\Software\\U"}, "\nHKEY_CURRENT_USER\\Software\\U\n\nHKEY_CURRENT_USER\\Software\\U\\Kept\n"},
      {{"reg", "query", "HKCU\\Software\\U", "/ve"},
       "\nHKEY_CURRENT_USER\\Software\\U\n    (Default)    REG_SZ    (value not set)\n\n"},
  };
  // Every row must exit 0 with an empty stderr. The QWORD rows check two things: the decimal
  // 18446744073709551615 (2^64−1) comes back as 0xffffffffffffffff, and /va removes every value of
  // U but keeps its subkey Kept.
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

// Each failing command must exit 1, print the Windows system message on stderr and print nothing
// on stdout. An ini get for a missing key without a default counts as a missing file, not as empty
// output.
TEST_F(LqrPrefix, FailuresPrintTheWindowsMessage) {
  ASSERT_EQ(0, run({"init"}).code);
  struct Row {
    std::vector<std::string> args;
    std::string err;
  } rows[] = {
      {{"reg", "query", "HKCU\\Software\\Nothing"}, "The system cannot find the file specified.\n"},
      {{"reg", "query", "HKCU\\Software\\Wine", "/v", "Nothing"}, "The system cannot find the file specified.\n"},
      {{"reg", "delete", "HKCU\\Software\\Wine", "/v", "Nothing"}, "The system cannot find the file specified.\n"},
      {{"reg", "delete", "HKCU\\Software\\Nothing"}, "The system cannot find the file specified.\n"},
      {{"reg", "query", "HKXX\\Software"}, "The configuration registry key is invalid.\n"},
      {{"path", "-u", "c:\\a<b"}, "The filename, directory name, or volume label syntax is incorrect.\n"},
      {{"ini", "set", "c:\\no\\such\\x.ini", "s", "k", "v"}, "The system cannot find the path specified.\n"},
      {{"ini", "get", "win.ini", "Intl", "NoSuchKey"}, "The system cannot find the file specified.\n"},
      {{"ini", "get", "c:\\no-such.ini", "s", "k"}, "The system cannot find the file specified.\n"},
      {{"dir", "c:\\windows\\nothing*"}, "The system cannot find the file specified.\n"},
      {{"attrib", "c:\\missing.txt"}, "The system cannot find the file specified.\n"},
      {{"attrib", "c:\\windows\\*.none"}, "The system cannot find the file specified.\n"},
  };
  // The hive is read before the loop and compared after it, so a failing reg delete or reg add
  // that still rewrote user.reg is caught.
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

// Each refused command must exit 2, and its first stderr line names the fault. 0x100000000 is
// 2^32, one past the largest REG_DWORD. 18446744073709551616 is 2^64, one past the largest
// REG_QWORD. /s is refused unless /t names REG_MULTI_SZ.
TEST_F(LqrPrefix, WrongArgumentsNameTheFaultAndPrintTheUsage) {
  ASSERT_EQ(0, run({"init"}).code);
  struct Row {
    std::vector<std::string> args;
    std::string first_line;
  } rows[] = {
      {{}, "lqr-prefix: no command given"},
      {{"bogus"}, "lqr-prefix: unknown command 'bogus'"},
      {{"reg", "add", "HKCU\\x", "/v", "n", "/t", "REG_DWORD", "/d", "zz"}, "lqr-prefix: reg add: 'zz' is not data of type REG_DWORD"},
      {{"reg", "add", "HKCU\\x", "/v", "n", "/t", "REG_BINARY", "/d", "123"}, "lqr-prefix: reg add: '123' is not data of type REG_BINARY"},
      {{"reg", "add", "HKCU\\x", "/v", "n", "/t", "REG_WHAT", "/d", "1"},
       "lqr-prefix: reg add: /t takes REG_SZ, REG_MULTI_SZ, REG_EXPAND_SZ, REG_DWORD, REG_QWORD, REG_BINARY or REG_NONE, "
       "not 'REG_WHAT'"},
      {{"reg", "add", "HKCU\\x", "/v", "n", "/t", "REG_DWORD", "/d", "0x100000000"},
       "lqr-prefix: reg add: '0x100000000' is not data of type REG_DWORD"},
      {{"reg", "add", "HKCU\\x", "/v", "n", "/t", "REG_QWORD", "/d", "18446744073709551616"},
       "lqr-prefix: reg add: '18446744073709551616' is not data of type REG_QWORD"},
      {{"reg", "add", "HKCU\\x", "/v", "n", "/s", ",", "/d", "a,b"}, "lqr-prefix: reg add: /s is for REG_MULTI_SZ"},
      {{"reg", "add", "HKCU\\x", "/v", "n", "/t", "REG_MULTI_SZ", "/s", ",,", "/d", "a"},
       "lqr-prefix: reg add: /s takes one character, not ',,'"},
      {{"reg", "delete", "HKCU\\x", "/va", "/v", "n"}, "lqr-prefix: reg delete takes KEY [/v NAME | /ve | /va] [/f]"},
      {{"reg", "add", "HKCU\\x", "/q"}, "lqr-prefix: reg add: unknown option '/q'"},
      {{"reg", "query", "HKCU\\x", "/v"}, "lqr-prefix: reg query: /v needs a value"},
      {{"reg", "delete", "HKCU"}, "lqr-prefix: reg delete: a root key cannot be deleted"},
      {{"reg", "copy", "HKCU\\x"}, "lqr-prefix: reg: unknown action 'copy'"},
      {{"link"}, "lqr-prefix: link needs create or show"},
      {{"path", "-x", "c:\\"}, "lqr-prefix: path: unknown option '-x'"},
      {{"path", "-w"}, "lqr-prefix: path takes -u WINPATH... or -w UNIXPATH..."},
      {{"link", "edit", "x.lnk"}, "lqr-prefix: link: unknown action 'edit'"},
      {{"ini", "get", "x.ini", "s"}, "lqr-prefix: ini get takes FILE SECTION KEY [DEFAULT]"},
      {{"attrib", "+Q", "c:\\windows"}, "lqr-prefix: attrib: '+Q' is not an attribute change, /s, /d or a path"},
      {{"attrib", "c:\\a", "c:\\b"}, "lqr-prefix: attrib: 'c:\\b' is not an attribute change, /s, /d or a path"},
      {{"attrib", "/d"}, "lqr-prefix: attrib: /d needs /s or a path"},
      {{"init", "--version", "win95"}, "lqr-prefix: init: unknown Windows version 'win95'"},
      {{"init", "--acp", "abc"}, "lqr-prefix: init: --acp takes a code page number, not 'abc'"},
      {{"init", "--user"}, "lqr-prefix: init: --user needs a value"},
  };
  std::string hive = ReadFile(prefix_ / "user.reg");
  for (const auto& row : rows) {
    SCOPED_TRACE(describe(row.args));
    Result r = run(row.args);
    EXPECT_EQ(2, r.code);
    // Only the first line is compared. If stderr has no newline, find gives npos and substr takes
    // the whole text.
    EXPECT_EQ(row.first_line, r.err.substr(0, r.err.find('\n')));
    // The usage block must follow the fault on a line of its own, starting "usage:".
    EXPECT_NE(std::string::npos, r.err.find("\nusage:\n  lqr-prefix ")) << r.err;
    EXPECT_EQ("", r.out);
  }
  // A refused command must not write the hive, even when its error is found late in the arguments.
  EXPECT_EQ(hive, ReadFile(prefix_ / "user.reg")) << "a refused command changed the hive";
  // Both help spellings print the usage on stdout starting at its first byte and exit 0, unlike
  // the refusals above, which use stderr and exit 2.
  for (const char* help : {"--help", "-h"}) {
    Result r = run({help});
    EXPECT_EQ(0, r.code) << help;
    EXPECT_EQ(0u, r.out.find("usage:\n")) << help;
    EXPECT_EQ("", r.err);
  }
}

// Only T\A\Deep and T\B get values. T and T\A exist only as keys on the way down, and the listing
// shows them with no values.
TEST_F(LqrPrefix, RegistrySubtreesAreListedAndDeletedWhole) {
  ASSERT_EQ(0, run({"init"}).code);
  for (const char* key : {"HKCU\\Software\\T\\A\\Deep", "HKCU\\Software\\T\\B"})
    ASSERT_EQ(0, run({"reg", "add", key, "/v", "n", "/d", "x", "/f"}).code) << key;
  // Types that reg add does not write, straight into the hive.
  std::ofstream(prefix_ / "user.reg", std::ios::app)
      << "\n[Software\\\\T\\\\B] 1700000000\n\"n\"=\"x\"\n\"q\"=hex(b):2a,00,00,00,00,00,00,00\n\"u\"=hex(100):01\n";
  // /s lists each key and then the keys below it, with their values. The appended [Software\\T\\B]
  // section adds q and u to the key reg add made, and n is listed once. hex(b) is read as
  // REG_QWORD from little-endian bytes (2a,00,…, giving 0x2a). Type 0x100 has no name, so its
  // number is printed in its place.
  Result r = run({"reg", "query", "HKCU\\Software\\T", "/s"});
  EXPECT_EQ(0, r.code) << r.err;
  EXPECT_EQ("\nHKEY_CURRENT_USER\\Software\\T\n"
            "\nHKEY_CURRENT_USER\\Software\\T\\A\n"
            "\nHKEY_CURRENT_USER\\Software\\T\\A\\Deep\n    n    REG_SZ    x\n"
            "\nHKEY_CURRENT_USER\\Software\\T\\B\n    n    REG_SZ    x\n    q    REG_QWORD    0x2a\n    u    0x100    01\n",
            r.out);
  // Deleting T with /f takes the whole subtree. The query of T must then fail with 1, while the
  // sibling Software\Wine must still answer.
  r = run({"reg", "delete", "HKCU\\Software\\T", "/f"});
  EXPECT_EQ(0, r.code) << r.err;
  EXPECT_EQ(1, run({"reg", "query", "HKCU\\Software\\T"}).code);
  EXPECT_EQ(0, run({"reg", "query", "HKCU\\Software\\Wine"}).code) << "a neighbour went with it";
}

TEST_F(LqrPrefix, PathsListingsAttributesAndIni) {
  ASSERT_EQ(0, run({"init"}).code);
  fs::create_directories(prefix_ / "drive_c/t/Sub");
  // The files are named so the listing order can be seen. The expected order (A.txt, b.txt, Sub,
  // _x, 日本.txt) matches comparing names in upper case, not the bytes as written, where b.txt would
  // follow _x.
  for (const char* name : {"b.txt", "A.txt", "_x", "日本.txt"}) std::ofstream(prefix_ / "drive_c/t" / name) << "x";
  // canonical resolves any symlinks in the temporary path, so the expected Unix paths match what
  // path -u prints.
  const std::string canonical = fs::canonical(prefix_).string();
  // The first row checks that path -u collapses the doubled backslash and "..", and finds b.txt
  // although the argument spells it B.TXT. A folder argument without a wildcard lists its
  // contents, like "\*". A trailing backslash lists the folder itself.
  struct Row {
    std::vector<std::string> args;
    std::string out;
  } rows[] = {
      {{"path", "-u", "C:\\T\\\\sub\\..\\B.TXT"}, canonical + "/drive_c/t/b.txt\n"},
      {{"path", "-w", canonical + "/drive_c/t/A.txt"}, "C:\\t\\A.txt\n"},
      {{"path", "-w", "/etc"}, "Z:\\etc\n"},
      // As winepath: long option names, several paths, -u the default.
      {{"path", "--windows", "/etc", "/"}, "Z:\\etc\nZ:\\\n"},
      {{"path", "c:\\t\\a.TXT", "C:\\T\\SUB"}, canonical + "/drive_c/t/A.txt\n" + canonical + "/drive_c/t/Sub\n"},
      {{"dir", "c:\\t\\*"},
       "0x00000010\t.\n0x00000010\t..\n0x00000020\tA.txt\n0x00000020\tb.txt\n0x00000010\tSub\n"
       "0x00000020\t_x\n0x00000020\t日本.txt\n"},
      {{"dir", "c:\\t\\*.TXT"}, "0x00000020\tA.txt\n0x00000020\tb.txt\n0x00000020\t日本.txt\n"},
      {{"dir", "c:\\t"}, "0x00000010\t.\n0x00000010\t..\n0x00000020\tA.txt\n0x00000020\tb.txt\n0x00000010\tSub\n"
                           "0x00000020\t_x\n0x00000020\t日本.txt\n"},
      {{"dir", "c:\\t\\Sub\\"}, "0x00000010\t.\n0x00000010\t..\n"},
      {{"attrib", "c:\\t\\A.txt"}, "A             c:\\t\\A.txt\n"},
      {{"attrib", "+H", "+R", "-A", "c:\\t\\A.txt"}, ""},
      {{"attrib", "c:\\t\\a.TXT"}, "      HR      c:\\t\\a.TXT\n"},
      {{"attrib", "-0x3", "+0x2000", "+s", "c:\\t\\A.txt"}, ""},
      {{"attrib", "c:\\t\\A.txt"}, "     S   I    c:\\t\\A.txt\n"},
      {{"attrib", "+R", "c:\\t\\*.txt"}, ""},
      {{"attrib", "c:\\t\\*"}, "     S R I    c:\\t\\A.txt\nA      R      c:\\t\\b.txt\nA             c:\\t\\_x\n"
                                   "A      R      c:\\t\\日本.txt\n"},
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
  // The root of C: lists windows with the directory attribute 0x10.
  Result root = run({"dir", "c:\\"});
  EXPECT_EQ(0, root.code) << root.err;
  EXPECT_NE(std::string::npos, root.out.find("0x00000010\twindows\n")) << root.out;
  // ini set writes win.ini in the windows folder, with CRLF line ends.
  EXPECT_EQ("[Intl]\r\niCountry=81\r\n", ReadFile(prefix_ / "drive_c/windows/win.ini"));
  // INI files hold ANSI (CP932) text.
  EXPECT_EQ("[\x90\xdd\x92\xe8]\r\n\x96\xbc\x91\x4f=\x92\x6c\r\n", ReadFile(prefix_ / "drive_c/t/s.ini"));
}

// attrib's /s and /d: the last name looked for in every folder below, folders taken with /d; a
// link to a folder above is not followed (it would never end).
TEST_F(LqrPrefix, AttribWalksFoldersBelowWithS) {
  ASSERT_EQ(0, run({"init"}).code);
  const fs::path t = prefix_ / "drive_c/t";
  fs::create_directories(t / "Sub/Deep");
  for (const char* name : {"a.txt", "Sub/b.txt", "Sub/Deep/a.txt", "Sub/Deep/c.log"}) std::ofstream(t / name) << "x";
  // The row checks that a name without a wildcard and /S in capitals still match at every depth. A
  // pattern that matches nothing exits 1 with empty output.
  fs::create_directory_symlink("..", t / "Sub/up");
  struct Row {
    std::vector<std::string> args;
    int code;
    std::string out;
  } rows[] = {
      {{"attrib", "c:\\t\\*.txt", "/s"}, 0, "A             c:\\t\\a.txt\nA             c:\\t\\Sub\\b.txt\n"
                                             "A             c:\\t\\Sub\\Deep\\a.txt\n"},
      {{"attrib", "c:\\t\\a.txt", "/S"}, 0, "A             c:\\t\\a.txt\nA             c:\\t\\Sub\\Deep\\a.txt\n"},
      {{"attrib", "+R", "/s", "c:\\t\\Sub\\*.txt"}, 0, ""},
      {{"attrib", "c:\\t\\Sub\\*", "/s", "/d"}, 0, "A      R      c:\\t\\Sub\\b.txt\n              c:\\t\\Sub\\Deep\n"
                                                     "              c:\\t\\Sub\\up\n"
                                                     "A      R      c:\\t\\Sub\\Deep\\a.txt\nA             c:\\t\\Sub\\Deep\\c.log\n"},
      {{"attrib", "c:\\t\\S*", "/d"}, 0, "              c:\\t\\Sub\n"},
      {{"attrib", "c:\\t\\*.zip", "/s"}, 1, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(describe(row.args));
    Result r = run(row.args);
    EXPECT_EQ(row.code, r.code) << r.err;
    EXPECT_EQ(row.out, r.out);
  }
  // No path: every file of the current folder, shown with its full path.
  lqrtest::RunOptions options(LQR_BUILD_DIR "/bin/lqr-prefix", {"attrib"}, {{"WINEPREFIX", prefix_.string()}});
  // Run from Sub with no path, attrib lists b.txt only, because folders need /d. The drive is
  // printed as C:, while given paths are echoed as typed.
  options.work_dir = t / "Sub";
  lqrtest::RunResult r = lqrtest::Run(options);
  EXPECT_EQ(0, r.exit_code) << r.err;
  EXPECT_EQ("A      R      C:\\t\\Sub\\b.txt\n", r.out);
}

// Twelve processes add different values to one key at the same time. Every value must be in the
// key afterwards, so no write may replace the hive with a copy missing another's value.
TEST_F(LqrPrefix, ConcurrentWritersLoseNothing) {
  ASSERT_EQ(0, run({"init"}).code);
  std::vector<std::unique_ptr<lqrtest::Child>> writers;
  for (int i = 0; i < 12; ++i)
    writers.push_back(std::make_unique<lqrtest::Child>(lqrtest::RunOptions(
        LQR_BUILD_DIR "/bin/lqr-prefix", {"reg", "add", "HKCU\\Software\\P", "/v", "v" + std::to_string(i), "/d", "x"},
        {{"WINEPREFIX", prefix_.string()}})));
  // Waiting only checks that each child ended within 60 seconds. The query below checks the
  // results.
  for (auto& writer : writers) ASSERT_TRUE(writer->Wait(60).has_value());
  Result r = run({"reg", "query", "HKCU\\Software\\P"});
  ASSERT_EQ(0, r.code) << r.err;
  for (int i = 0; i < 12; ++i)
    EXPECT_NE(std::string::npos, r.out.find("    v" + std::to_string(i) + "    REG_SZ    x\n")) << r.out;
}

// Two processes each setting many keys of one INI file, one program run per key: every write
// that reported success is in the file afterwards.
TEST_F(LqrPrefix, ConcurrentIniWritersLoseNothing) {
  // Each shell loop runs lqr-prefix once per key, a0…a99 in one and b0…b99 in the other. "|| exit
  // 1" ends the loop at the first failed write, so exit code 0 means every write reported success.
  ASSERT_EQ(0, run({"init"}).code);
  constexpr int kKeys = 100;
  std::vector<std::unique_ptr<lqrtest::Child>> writers;
  for (const char* name : {"a", "b"}) {
    std::string script = "i=0; while [ $i -lt " + std::to_string(kKeys) + " ]; do " +
                         lqrtest::ShellQuote(LQR_BUILD_DIR "/bin/lqr-prefix") + " ini set 'c:\\shared.ini' S " +
                         name + "$i v || exit 1; i=$((i+1)); done";
    writers.push_back(std::make_unique<lqrtest::Child>(
        lqrtest::RunOptions("/bin/sh", {"-c", script}, {{"WINEPREFIX", prefix_.string()}})));
  }
  for (auto& writer : writers) {
    std::optional<int> code = writer->Wait(300);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(0, *code);
  }
  std::string text = ReadFile(prefix_ / "drive_c/shared.ini");
  for (const char* name : {"a", "b"})
    for (int i = 0; i < kKeys; ++i)
      EXPECT_NE(std::string::npos, text.find("\r\n" + std::string(name) + std::to_string(i) + "=v\r\n")) << name << i;
}

// No init runs here. The first query must create the prefix with code page 932 and the c: drive
// link.
TEST_F(LqrPrefix, MissingPrefixIsCreatedOnFirstUse) {
  Result r = run({"reg", "query", "HKLM\\System\\CurrentControlSet\\Control\\Nls\\CodePage", "/v", "ACP"});
  EXPECT_EQ(0, r.code) << r.err;
  EXPECT_EQ("\nHKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Nls\\CodePage\n    ACP    REG_SZ    932\n\n", r.out);
  EXPECT_TRUE(fs::is_symlink(prefix_ / "dosdevices/c:"));
}

}  // namespace

namespace {

// The same fixture under a second name, so the demo tests are reported apart.
class LqrPrefixDemo : public LqrPrefix {};

// After the first demo, the user adds a file of their own and changes one the demo made.
TEST_F(LqrPrefixDemo, NeverWritesOverFilesItDidNotMake) {
  ASSERT_EQ(0, run({"demo"}).code);
  const fs::path install = prefix_ / "drive_c/Program Files/Norvane/LQRay3.0";
  ASSERT_TRUE(fs::exists(install / "LQRay.exe"));
  lqrtest::WriteFile(install / "Plugins" / "mine.dat", "a user's own");
  const std::string exe = ReadFile(install / "LQRay.exe");
  lqrtest::WriteFile(install / "LQRay.exe", "changed by the user");

  // The second demo must exit 1 and write nothing. It lists the foreign file as a path relative to
  // the install folder, indented two spaces, and names --force.
  Result refused = run({"demo"});
  EXPECT_EQ(1, refused.code);
  EXPECT_NE(std::string::npos, refused.err.find("  Plugins\\mine.dat\n")) << refused.err;
  EXPECT_NE(std::string::npos, refused.err.find("--force")) << refused.err;
  EXPECT_EQ("changed by the user", ReadFile(install / "LQRay.exe")) << "a refused demo wrote nothing";

  // --force restores LQRay.exe to what the demo wrote but keeps the user's own file. An unknown
  // option such as --please is refused with 2.
  Result forced = run({"demo", "--force"});
  EXPECT_EQ(0, forced.code) << forced.err;
  EXPECT_EQ(exe, ReadFile(install / "LQRay.exe"));
  EXPECT_EQ("a user's own", ReadFile(install / "Plugins" / "mine.dat"));
  EXPECT_EQ(2, run({"demo", "--please"}).code);
}

}  // namespace
