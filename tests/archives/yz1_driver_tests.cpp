// The Yz1 driver against the real Yz1 library, loaded by name from a fresh prefix.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archivefile.h"
#include "archivertypes.h"
#include "drivers/yz132.h"
#include "file_util.h"
#include "messagewindow.h"
#include "pathutils.h"
#include "test_prefix.h"

namespace {

namespace fs = std::filesystem;
using lqrtest::OnDriveZ;

// "Yz1 形式書庫を扱うには ", " か ", " が必要です。"
const std::string NeedHead = "Yz1 \x8C`\x8E\xAE\x8F\x91\x8C\xC9\x82\xF0\x88\xB5\x82\xA4\x82\xC9\x82\xCD ";
// A missing-library message is NeedHead, then the tried library names joined by Or, then NeedTail,
// as LoaderNames checks.
const std::string Or = " \x82\xA9 ";
const std::string NeedTail = " \x82\xAA\x95K\x97v\x82\xC5\x82\xB7\x81" "B";

// The prefix, the display driver and the answers of the password prompts, fixed before the
// platform first looks at them. The prompts answer in this order (see PasswordRetry).
const fs::path& Root() {
  // The lambda runs once, on the first call to Root. It fixes the display driver and the prompt
  // script in the environment before the prefix exists. The script's answers are used up in order
  // across the whole test process.
  static const lqrtest::ScratchPrefix prefix([] {
    setenv("LQR_UI", "headless", 1);
    setenv("LQR_UI_SCRIPT",
           "password-cancel;password wrong;password s3cret;"
           "password w1;password w2;password w3;password w4;password s3cret",
           1);
    return std::string("yz1drv");
  }());
  return prefix.root();
}
// Calling Root during static initialization sets the environment before any test code looks at it.
[[maybe_unused]] const fs::path& RootAtStart = Root();

using lqrtest::ReadFile;
using lqrtest::WriteFile;

class Yz1Driver : public ::testing::Test {
 protected:
  // Each test works in a folder named after it, wiped before and after, with a new driver.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = Root() / info->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    driver_ = std::make_unique<TYZ1>();
  }
  void TearDown() override {
    driver_.reset();
    fs::remove_all(dir_);
  }

  // An archive of a small tree (a.txt, sub/b.txt), protected when a password is given.
  fs::path MakeArchive(const std::string& name, const std::string& password = "") {
    // a.txt holds 6 bytes and sub/b.txt 5000, so listings and extraction have a small file, a
    // larger one and a folder. The password travels as the user option " -p" followed by the
    // password.
    fs::path src = dir_ / ("src-" + name);
    WriteFile(src / "a.txt", "alpha\n");
    WriteFile(src / "sub" / "b.txt", std::string(5000, 'b'));
    fs::path archive = dir_ / name;
    TArchiverOptions options;
    if (!password.empty()) options.UserOptions = " -p" + password;
    std::string output(1000, '\0');
    // An empty file array packs the source folder's contents. On failure the command line is
    // printed.
    EXPECT_EQ(0, driver_->PackFiles(nullptr, OnDriveZ(archive), options, OnDriveZ(src), TFileArray(), false, output))
        << driver_->CommandLine;
    return archive;
  }

  fs::path dir_;
  std::unique_ptr<TYZ1> driver_;
};

// Each expected line is "x -+", then the switches, a space, the user options verbatim, and a space
// before each quoted argument. The base folder gets a trailing backslash and is left out when
// empty, and the file list and UserFileList follow. m=9 gives -y0 and m=1 gives -y1, both with c
// kept. m=0 or m=2 give -y2 and force c to 2. Any other m adds no -y. n=1, p=0 and x=1 give -i,
// -z0 and -x1.
TEST_F(Yz1Driver, CommandLines) {
  struct Row {
    const char* why;
    int c, m, n, p, x;
    std::string user, base;
    std::vector<std::string> files;
    std::string userFileList;
    std::string expected;
  } rows[] = {
      {"the updater's request", -1, -1, -1, -1, -1, " -y -pK3B7F1G5J9M", "C:\\Work", {}, "",
       "x -+  -y -pK3B7F1G5J9M \"LQRPack.YZ1\" \"C:\\Work\\\" "},
      {"m=9 stores, c stays", 5, 9, -1, -1, -1, "", "C:\\Work", {}, "", "x -+ -c5 -y0  \"LQRPack.YZ1\" \"C:\\Work\\\" "},
      {"m=0 forces c=2", 5, 0, -1, -1, -1, "", "C:\\Work", {}, "", "x -+ -c2 -y2  \"LQRPack.YZ1\" \"C:\\Work\\\" "},
      {"m=2 forces c=2", -1, 2, -1, -1, -1, "", "C:\\Work", {}, "", "x -+ -c2 -y2  \"LQRPack.YZ1\" \"C:\\Work\\\" "},
      {"m=1 fastest, c stays", 7, 1, -1, -1, -1, "", "C:\\Work", {}, "", "x -+ -c7 -y1  \"LQRPack.YZ1\" \"C:\\Work\\\" "},
      {"other m gives no -y", 7, 3, -1, -1, -1, "", "C:\\Work", {}, "", "x -+ -c7  \"LQRPack.YZ1\" \"C:\\Work\\\" "},
      {"n, p and x", -1, -1, 1, 0, 1, "", "C:\\Work", {}, "", "x -+ -i -z0 -x1  \"LQRPack.YZ1\" \"C:\\Work\\\" "},
      {"folder with its backslash", -1, -1, -1, -1, -1, "", "C:\\", {}, "", "x -+  \"LQRPack.YZ1\" \"C:\\\" "},
      {"no base folder", -1, -1, -1, -1, -1, "", "", {}, "", "x -+  \"LQRPack.YZ1\" "},
      // 表 ends in the byte 0x5C: still a folder without its backslash.
      {"double-byte last character", -1, -1, -1, -1, -1, "", "C:\\\x95\x5C", {}, "",
       "x -+  \"LQRPack.YZ1\" \"C:\\\x95\x5C\\\" "},
      {"names and UserFileList", -1, -1, -1, -1, -1, "", "C:\\Work", {"a.txt", "sub\\*.ini"}, "-r",
       "x -+  \"LQRPack.YZ1\" \"C:\\Work\\\" \"a.txt\" \"sub\\*.ini\" -r"},
  };
  for (const Row& row : rows) {
    TArchiverOptions options;
    options.c = static_cast<int8_t>(row.c);
    options.m = static_cast<int8_t>(row.m);
    options.n = static_cast<int8_t>(row.n);
    options.p = static_cast<int8_t>(row.p);
    options.x = static_cast<int8_t>(row.x);
    options.UserOptions = row.user;
    options.UserFileList = row.userFileList;
    // The file names are wrapped as TVarRec so they can form a TFileArray.
    std::vector<TVarRec> names(row.files.begin(), row.files.end());
    EXPECT_EQ(row.expected, driver_->BuildCmdLine("x", "LQRPack.YZ1", options, row.base, TFileArray(names), false))
        << row.why;
  }
}

TEST_F(Yz1Driver, ProgressHandlerAddsSwitchIAndReceivesEvents) {
  // TArchiveFile detects atYz1 from the file's content. A progress handler makes the driver add
  // -i, as n=1 does in CommandLines. At least one event arrives, and both files come out intact.
  fs::path archive = MakeArchive("p.yz1");
  TArchiveFile arc(nullptr);
  arc.SetOutputSize(2000);
  arc.SetFileName(OnDriveZ(archive));
  ASSERT_EQ(atYz1, arc.ArchiverType());
  int events = 0;
  arc.OnProgress = [&](TObject*, int, TExtractingInfoEx*, bool&) { ++events; };
  EXPECT_EQ(0, arc.UnpackFiles(nullptr, nullptr, OnDriveZ(dir_ / "out"), TFileArray()));
  EXPECT_EQ("x -+ -i  \"" + OnDriveZ(archive) + "\" \"" + OnDriveZ(dir_ / "out") + "\\\" ", arc.CommandLine());
  EXPECT_GT(events, 0);
  EXPECT_EQ("alpha\n", ReadFile(dir_ / "out" / "a.txt"));
  EXPECT_EQ(std::string(5000, 'b'), ReadFile(dir_ / "out" / "sub" / "b.txt"));
}

TEST_F(Yz1Driver, LibraryCodesComeBackUnchanged) {
  TArchiverOptions options;
  std::string output(1000, '\0');
  fs::path notArchive = dir_ / "plain.yz1";
  WriteFile(notArchive, "not an archive at all");
  // A file that is not an archive makes the library return 0x8019, which the driver passes back as
  // is instead of raising. Nothing is extracted.
  EXPECT_EQ(0x8019, driver_->UnpackFiles(nullptr, OnDriveZ(notArchive), options, OnDriveZ(dir_ / "out"), TFileArray(),
                                         false, output));
  EXPECT_EQ("x -+  \"" + OnDriveZ(notArchive) + "\" \"" + OnDriveZ(dir_ / "out") + "\\\" ", driver_->CommandLine);
  EXPECT_FALSE(fs::exists(dir_ / "out" / "plain"));
}

TEST_F(Yz1Driver, UnsupportedOperationsRaise) {
  TArchiverOptions options;
  std::string output;
  // These operations raise EArchiver even though no archive named a.yz1 exists.
  EXPECT_THROW(driver_->RemoveItems(nullptr, "a.yz1", options, "", TFileArray(), false, output), EArchiver);
  EXPECT_THROW(driver_->UpdateArchive(nullptr, "a.yz1", options, "", TFileArray(), false, output), EArchiver);
  DWORD written = 0;
  EXPECT_THROW(driver_->UnpackToMem(nullptr, "a.yz1", options, "a.txt", nullptr, 0, &written), EArchiver);
}

TEST_F(Yz1Driver, CheckArchive) {
  fs::path archive = MakeArchive("c.yz1");
  // An intact archive passes the check. Flipping bit 0x40 of the middle byte (byte 500 of a
  // 1000-byte file) must make it fail.
  EXPECT_NE(0, driver_->CheckArchive(OnDriveZ(archive), 0, 0));
  std::string bytes = ReadFile(archive);
  bytes[bytes.size() / 2] ^= 0x40;
  WriteFile(dir_ / "flipped.yz1", bytes);
  EXPECT_EQ(0, driver_->CheckArchive(OnDriveZ(dir_ / "flipped.yz1"), 0, 0));
}

TEST_F(Yz1Driver, ContentTestAndRegistration) {
  // The Yz1 driver's class must be the one registered for atYz1.
  EXPECT_EQ(&TYZ1::Class, ArchiverClassOfType(atYz1));
  fs::path archive = MakeArchive("real.yz1");
  fs::path protectedArchive = MakeArchive("pw.yz1", "s3cret");
  std::string bytes = ReadFile(archive);
  WriteFile(dir_ / "truncated.bin", bytes.substr(0, bytes.size() - 10));
  WriteFile(dir_ / "text.yz1", "hello, this is plain text\r\n");
  // Only whole archives are detected. An archive missing its last 10 bytes, plain text, an empty
  // file, a folder with the archive extension and a missing file all give atNone.
  WriteFile(dir_ / "empty.yz1", "");
  fs::create_directories(dir_ / "folder.yz1");
  struct Row {
    fs::path file;
    bool expected;
  } rows[] = {
      {archive, true},
      {protectedArchive, true},
      {dir_ / "truncated.bin", false},
      {dir_ / "text.yz1", false},
      {dir_ / "empty.yz1", false},
      {dir_ / "folder.yz1", false},
      {dir_ / "missing.yz1", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.expected, IsYz1Archive(OnDriveZ(row.file))) << row.file;
    EXPECT_EQ(row.expected ? atYz1 : atNone, DetectArchiverType(OnDriveZ(row.file), false)) << row.file;
  }
  // By content also behind a stub, as for self-extractors.
  WriteFile(dir_ / "renamed.dat", bytes);
  EXPECT_TRUE(IsYz1Archive(OnDriveZ(dir_ / "renamed.dat")));
}

// One test, because the prompts take the script's answers in order: a cancelled prompt is the
// only one asked; a wrong answer is followed by another prompt; four prompts at most.
TEST_F(Yz1Driver, PasswordRetry) {
  // firstResult opens a fresh handle for every listing, reads the first entry and closes the
  // handle, returning FindFirst's code. Each listing therefore takes the next answers from the
  // script.
  fs::path archive = MakeArchive("locked.yz1", "s3cret");
  TIndivisualInfo info{};
  auto firstResult = [&] {
    HARC h = driver_->FindOpen(nullptr, OnDriveZ(archive), 0);
    EXPECT_NE(nullptr, h);
    int code = driver_->FindFirst(h, info, "");
    driver_->FindClose(h);
    return code;
  };
  // password-cancel: 32778 without a second prompt (which would have found "wrong" and then
  // "s3cret" and succeeded).
  EXPECT_EQ(32778, firstResult());
  // "wrong", then "s3cret".
  EXPECT_EQ(0, firstResult());
  // The first entry of the protected archive is a.txt, so the right password makes its names
  // readable.
  EXPECT_STREQ("a.txt", info.FileName);
  // w1..w4 are all wrong: four prompts, then the last result.
  EXPECT_EQ(32778, firstResult());
  // The fifth answer was left for the next listing.
  EXPECT_EQ(0, firstResult());
}

// Listing yields the folder entry sub as well as its file, names use backslashes, and the 64-bit
// size of sub\b.txt is 5000. Every entry carries a nonzero write time. Opening a missing archive
// yields a null handle.
TEST_F(Yz1Driver, ListsEntriesWithTimesAndSizes) {
  fs::path archive = MakeArchive("l.yz1");
  HARC h = driver_->FindOpen(nullptr, OnDriveZ(archive), 0);
  ASSERT_NE(nullptr, h);
  std::vector<std::string> names;
  TIndivisualInfo info{};
  for (int code = driver_->FindFirst(h, info, ""); code == 0; code = driver_->FindNext(h, info)) {
    names.push_back(info.FileName);
    const int64_t size = info.OriginalSize64;
    if (names.back() == "sub\\b.txt") {
      EXPECT_EQ(5000, size);
    }
    const DWORD low = info.WriteTime.dwLowDateTime, high = info.WriteTime.dwHighDateTime;
    EXPECT_TRUE(low != 0 || high != 0);
  }
  EXPECT_EQ(0, driver_->FindClose(h));
  EXPECT_EQ((std::vector<std::string>{"a.txt", "sub", "sub\\b.txt"}), names);
  EXPECT_EQ(nullptr, driver_->FindOpen(nullptr, OnDriveZ(dir_ / "missing.yz1"), 0));
}

// The result is the stub's bytes, then the archive, then the archive's length in four bytes. The
// output is named after the archive with .exe, in the destination or, without one, beside the
// archive. output and CommandLine are left untouched. The DOS stub is used by default, and gw=1
// selects a Win32 stub, yzw32cui.sfx before yzdec.exe.
TEST_F(Yz1Driver, MakeSfx) {
  fs::path archive = MakeArchive("pack.yz1");
  fs::path stubs = dir_ / "stubs";
  WriteFile(stubs / "yzdos16.sfx", "DOS-STUB");
  WriteFile(stubs / "yzdec.exe", "WIN32-DECODER");
  fs::create_directories(dir_ / "out");
  // The current folder is saved so it can be put back at the end.
  std::string previous = GetCurrentDir();
  // The stubs are found along the search path, which includes the current folder.
  ASSERT_TRUE(SetCurrentDir(OnDriveZ(stubs)));
  TArchiverOptions options;
  std::string output = "untouched";
  driver_->CommandLine = "before";
  const std::string archiveBytes = ReadFile(archive);
  const uint32_t n = static_cast<uint32_t>(archiveBytes.size());
  // The length is written most significant byte first; an archive of 0x1234 bytes ends in 00 00 12
  // 34.
  const std::string trailer = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                               static_cast<char>(n)};

  EXPECT_EQ(0, driver_->MakeSfx(nullptr, OnDriveZ(archive), options, OnDriveZ(dir_ / "out"), output));
  EXPECT_EQ("DOS-STUB" + archiveBytes + trailer, ReadFile(dir_ / "out" / "pack.exe"));
  EXPECT_EQ("untouched", output);
  EXPECT_EQ("before", driver_->CommandLine);
  // Nothing else is left in the destination (the output is written under a temporary name).
  EXPECT_EQ(1, std::distance(fs::directory_iterator(dir_ / "out"), fs::directory_iterator()));
  // With a trailing backslash, and without a destination: beside the archive.
  EXPECT_EQ(0, driver_->MakeSfx(nullptr, OnDriveZ(archive), options, OnDriveZ(dir_ / "out") + "\\", output));
  EXPECT_EQ(0, driver_->MakeSfx(nullptr, OnDriveZ(archive), options, "", output));
  EXPECT_EQ(ReadFile(dir_ / "out" / "pack.exe"), ReadFile(dir_ / "pack.exe"));
  // Win32: yzw32cui.sfx is missing, yzdec.exe is taken; the result is still an archive.
  options.gw = 1;
  EXPECT_EQ(0, driver_->MakeSfx(nullptr, OnDriveZ(archive), options, OnDriveZ(dir_ / "out"), output));
  EXPECT_EQ("WIN32-DECODER" + archiveBytes + trailer, ReadFile(dir_ / "out" / "pack.exe"));
  EXPECT_TRUE(IsYz1Archive(OnDriveZ(dir_ / "out" / "pack.exe")));

  // With no Win32 stub left, EArchiver is raised, and its message names both Win32 stub files.
  fs::remove(stubs / "yzdec.exe");
  try {
    driver_->MakeSfx(nullptr, OnDriveZ(archive), options, OnDriveZ(dir_ / "out"), output);
    ADD_FAILURE() << "no error without a Win32 stub";
  } catch (const EArchiver& e) {
    EXPECT_EQ("yz1 \x8F\x91\x8C\xC9\x82\xA9\x82\xE7\x82\xCCWin32\x8E\xA9\x8C\xC8\x89\xF0\x93\x80\x8F\x91\x8C\xC9\x82\xCC"
              "\x8D\xEC\x90\xAC\x82\xC9\x82\xCD yzw32cui.sfx \x82\xA9 yzdec.exe" + NeedTail,
              e.Message());
  }
  // gw at -1 selects the DOS stub again, whose absence the next call reports.
  options.gw = -1;
  fs::remove(stubs / "yzdos16.sfx");
  try {
    driver_->MakeSfx(nullptr, OnDriveZ(archive), options, OnDriveZ(dir_ / "out"), output);
    ADD_FAILURE() << "no error without a DOS stub";
  } catch (const EArchiver& e) {
    EXPECT_EQ("yz1 \x8F\x91\x8C\xC9\x82\xA9\x82\xE7\x82\xCC" "DOS\x8E\xA9\x8C\xC8\x89\xF0\x93\x80\x8F\x91\x8C\xC9\x82\xCC"
              "\x8D\xEC\x90\xAC\x82\xC9\x82\xCD yzdos16.sfx" + NeedTail,
              e.Message());
  }
  // A missing archive: the stream error propagates and no output appears.
  WriteFile(stubs / "yzdos16.sfx", "DOS-STUB");
  // pack.exe is removed first, so the emptiness check below shows that the failed call left
  // nothing behind.
  fs::remove(dir_ / "out" / "pack.exe");
  EXPECT_THROW(driver_->MakeSfx(nullptr, OnDriveZ(dir_ / "nothing.yz1"), options, OnDriveZ(dir_ / "out"), output),
               Exception);
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
  SetCurrentDir(previous);
}

TEST_F(Yz1Driver, LoaderNames) {
  // TYZ1::FreeDll runs before each row, so constructing a driver tries the names again. Null names
  // are skipped: one name alone is listed without Or, and with both null the list is empty. After
  // a failure no binding remains, and content detection answers false.
  driver_.reset();
  const char* saved1 = Yz1DllName1;
  const char* saved2 = Yz1DllName2;
  struct Row {
    const char* name1;
    const char* name2;
    std::string names;
  } rows[] = {
      {"NOSUCH1.DLL", "NOSUCH2.DLL", "NOSUCH1.DLL" + Or + "NOSUCH2.DLL"},
      {nullptr, "NOSUCH2.DLL", "NOSUCH2.DLL"},
      {"NOSUCH1.DLL", nullptr, "NOSUCH1.DLL"},
      {nullptr, nullptr, ""},
  };
  for (const Row& row : rows) {
    TYZ1::FreeDll();
    Yz1DllName1 = row.name1;
    Yz1DllName2 = row.name2;
    try {
      // The constructor loads the library and raises EArchiver when no name loads.
      TYZ1 driver;
      ADD_FAILURE() << "created without a library: " << row.names;
    } catch (const EArchiver& e) {
      EXPECT_EQ(NeedHead + row.names + NeedTail, e.Message());
    }
    EXPECT_EQ(nullptr, Yz1Dll);
    EXPECT_FALSE(IsYz1Archive(OnDriveZ(Root() / "anything.yz1")));
  }
  // With the first name null only the second is tried, and it loads.
  TYZ1::FreeDll();
  Yz1DllName1 = nullptr;
  Yz1DllName2 = "YYZ32.DLL";
  EXPECT_NO_THROW(TYZ1 driver);
  ASSERT_NE(nullptr, Yz1Dll);
  EXPECT_EQ("YYZ32.DLL", Yz1Dll->DllName());
  // Loaded once for every driver; the names are not looked at again.
  TYZ1Dll* loaded = Yz1Dll;
  Yz1DllName2 = "NOSUCH2.DLL";
  EXPECT_NO_THROW(TYZ1 driver);
  EXPECT_EQ(loaded, Yz1Dll);
  TYZ1::FreeDll();
  // The name globals are put back, so later tests load the usual library.
  Yz1DllName1 = saved1;
  Yz1DllName2 = saved2;
}

// A library without the "Yz1" entry: the call raises, and the owner window, which a library
// disables while it shows a dialog, is enabled again.
TEST_F(Yz1Driver, RaisingCallEnablesTheWindowAgain) {
  // The test library loads under the first name but has no Yz1 entry. The window is disabled
  // beforehand, so the test can see that it is enabled after the raising call.
  driver_.reset();
  const char* saved1 = Yz1DllName1;
  TYZ1::FreeDll();
  Yz1DllName1 = "TESTARC.DLL";
  TYZ1 driver;
  HWND window = AllocateHWnd([](TMessage&) {});
  EnableWindow(window, FALSE);
  ASSERT_FALSE(IsWindowEnabled(window));
  TArchiverOptions options;
  std::string output(100, '\0');
  // The exception type shows that the failure comes from looking up the entry.
  EXPECT_THROW(driver.UnpackFiles(window, "a.yz1", options, "C:\\", TFileArray(), false, output), EEntryNotFound);
  EXPECT_TRUE(IsWindowEnabled(window));
  DeallocateHWnd(window);
  TYZ1::FreeDll();
  Yz1DllName1 = saved1;
}

}  // namespace
