// The eight family drivers against recording libraries (testarc_dll.cpp built under each real
// library's name and prefix): the exact command lines they build, which entries of which library
// they call, their refusals, self-extractors and content tests.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archivertypes.h"
#include "drivers/arj32.h"
#include "drivers/bga32.h"
#include "drivers/cab32.h"
#include "drivers/lha32.h"
#include "drivers/rar32.h"
#include "drivers/szip32.h"
#include "drivers/tar32.h"
#include "drivers/zip32.h"
#include "file_util.h"
#include "pathutils.h"
#include "test_prefix.h"

namespace {

namespace fs = std::filesystem;
using lqrtest::OnDriveZ;
using lqrtest::ReadFile;
using lqrtest::WriteFile;

// The scratch prefix is built once, on first call; the lambda sets LQR_UI and LQR_DLLPATH before
// the prefix exists, and its result names the prefix.
const fs::path& Root() {
  static const lqrtest::ScratchPrefix prefix([] {
    setenv("LQR_UI", "null", 1);
    setenv("LQR_DLLPATH", LQR_REC_DLL_DIR, 1);
    return std::string("lqr-families");
  }());
  return prefix.root();
}
// Calling Root during static initialisation makes the prefix and its environment exist before any
// test runs.
[[maybe_unused]] const fs::path& RootAtStart = Root();

// SetUp unsets each of these as TARC_<name>, so a setting made by one test never reaches the next.
const char* const Settings[] = {"PROGRESS", "STATE", "OUTPUT", "OUTPUTFILL", "RESULT",    "OPEN",
                                "ENTRIES",  "FINDEND", "FINDFIRST", "DOSDATE", "DOSTIME", "UNTERMINATED",
                                "CHECK",    "SETOWNER", "WRITETIME", "SIZE64", "ARCHIVETYPE"};

// "ARJ 形式書庫", "BGA 形式書庫" ...
const std::string Kind = " \x8C`\x8E\xAE\x8F\x91\x8C\xC9";

// Options with the given fields set; everything else "not given".
struct Opt {
  using Ints = std::vector<std::pair<int8_t TArchiverOptions::*, int>>;
  Opt() = default;
  Opt(Ints i, std::string u = "") : ints(std::move(i)), user(std::move(u)) {}
  Ints ints;
  std::string user;
  // init resets every option before the listed int8_t fields are written through their member
  // pointers, so a reused options object never keeps fields from the previous row.
  void ApplyTo(TArchiverOptions& o) const {
    o.init();
    for (const auto& [field, value] : ints) o.*field = static_cast<int8_t>(value);
    o.UserOptions = user;
  }
};

class FamilyDrivers : public ::testing::Test {
 protected:
  // The order matters: settings are cleared, the journal is pointed at Root()/journal.txt, the
  // library path is restored, and a folder named after the current test is recreated before the
  // journal is emptied.
  void SetUp() override {
    for (const char* name : Settings) unsetenv((std::string("TARC_") + name).c_str());
    setenv("TARC_JOURNAL", (Root() / "journal.txt").c_str(), 1);
    setenv("LQR_DLLPATH", LQR_REC_DLL_DIR, 1);
    dir_ = Root() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ClearJournal();
  }
  // Unloading the libraries here makes the next test load them again from its own LQR_DLLPATH; the
  // path is reset because OnlyLibraries may have changed it.
  void TearDown() override {
    ReleaseArchiverDLL();
    setenv("LQR_DLLPATH", LQR_REC_DLL_DIR, 1);
    fs::remove_all(dir_);
  }

  // An ofstream opened with trunc and dropped at once leaves the journal empty.
  static void ClearJournal() { std::ofstream(Root() / "journal.txt", std::ios::trunc); }
  // What the libraries received since the last ClearJournal, load and unload lines left out.
  static std::vector<std::string> Calls() {
    std::vector<std::string> lines;
    std::ifstream in(Root() / "journal.txt");
    // Any line containing "load" is dropped, which covers "unload" lines as well.
    for (std::string line; std::getline(in, line);)
      if (line.find("load") == std::string::npos) lines.push_back(line);
    return lines;
  }
  // A folder holding only the named recording libraries, made the library search path.
  void OnlyLibraries(const std::vector<std::string>& files) {
    // The counter gives each call in a test its own new folder, so libraries linked by an earlier
    // call are not found again.
    fs::path folder = dir_ / ("libs" + std::to_string(++libraryFolders_));
    fs::create_directories(folder);
    // Each library is a symlink to the recording build; an empty list leaves a folder where no
    // library can be found.
    for (const std::string& file : files) fs::create_symlink(fs::path(LQR_REC_DLL_DIR) / file, folder / file);
    setenv("LQR_DLLPATH", folder.c_str(), 1);
  }

  fs::path dir_;
  int libraryFolders_ = 0;
};

// A file list that owns its names.
struct Names {
  // recs is built from texts, which is declared first, so texts is already filled when recs is
  // initialised.
  explicit Names(std::vector<std::string> names) : texts(std::move(names)), recs(texts.begin(), texts.end()) {}
  // This conversion lets a Names be passed wherever a TFileArray is taken.
  operator TFileArray() const { return TFileArray(recs); }
  std::vector<std::string> texts;
  std::vector<TVarRec> recs;
};

// ---- command lines of every builder

TEST_F(FamilyDrivers, LhaCommandLines) {
  // Every row builds a line without names; the switches appear after "-+" in the order a, m, n, u,
  // x, jn, jp, jso, jw, jyc, jyo, ga, gp, gs, gw, then user options after two spaces, the archive,
  // and the base folder with a trailing backslash.
  TLha32 lha;
  TArchiverOptions o;
  struct Row {
    const char* why;
    Opt opt;
    const char* verb;
    std::string expected;
  } rows[] = {
      {"minimal extraction", {{{&TArchiverOptions::jse, 0}, {&TArchiverOptions::jso, 1}}}, "x",
       "x -+ -jse0 -jso1  \"A.LZH\" \"C:\\Work\\\" "},
      {"every ordinal in its place",
       {{{&TArchiverOptions::a, 1}, {&TArchiverOptions::m, 2}, {&TArchiverOptions::n, 0}, {&TArchiverOptions::u, 3},
         {&TArchiverOptions::x, 1}, {&TArchiverOptions::jn, 4}, {&TArchiverOptions::jp, 5}, {&TArchiverOptions::jso, 1},
         {&TArchiverOptions::jw, 6}, {&TArchiverOptions::jyc, 7}, {&TArchiverOptions::jyo, 8},
         {&TArchiverOptions::ga, 9}, {&TArchiverOptions::gp, 10}, {&TArchiverOptions::gs, 11},
         {&TArchiverOptions::gw, 12}},
        " -y"},
       "u",
       "u -+ -a1 -m2 -n0 -u3 -x1 -jn4 -jp5 -jso1 -jw6 -jyc7 -jyo8 -ga9 -gp10 -gs11 -gw12  -y \"A.LZH\" "
       "\"C:\\Work\\\" "},
  };
  for (const Row& row : rows) {
    row.opt.ApplyTo(o);
    EXPECT_EQ(row.expected, lha.BuildCmdLine(row.verb, "A.LZH", o, "C:\\Work", TFileArray(), false)) << row.why;
  }
  // Texts, folder, exclusions and names.
  o.init();
  o.jso = 1;
  o.w = "C:\\Temp";
  o.jo = "out";
  // job set to an empty text still gives "-job", whereas a text left not given gives nothing.
  o.job = "";
  o.jz = "z z";
  o.gr = "r";
  // Each jx entry becomes a separate quoted -jx switch, kept in the order added.
  o.jx.Add("*.bak");
  o.jx.Add("tmp\\*");
  o.UserFileList = "-x";
  Names names({"a.txt", "b c.txt"});
  // With an empty base folder no folder token appears; the names follow the archive, and
  // UserFileList "-x" comes last, unquoted.
  EXPECT_EQ("d -+ \"-wC:\\Temp\\\" \"-joout\" \"-job\" -jso1 \"-jx*.bak\" \"-jxtmp\\*\" \"-jzz z\" \"-grr\"  \"A.LZH\" "
            "\"a.txt\" \"b c.txt\" -x",
            lha.BuildCmdLine("d", "A.LZH", o, "", names, false));
}

TEST_F(FamilyDrivers, LhaAssertionsComeBeforeAnyLibraryCall) {
  TLha32 lha;
  TArchiverOptions o;
  std::string output;
  ClearJournal();
  // Default options: every request stops at jso; extraction names jse first.
  try {
    // With default options extraction fails on jse first; the message starts with "jse " and names
    // LHA32.
    lha.UnpackFiles(nullptr, "a.lzh", o, "C:\\", TFileArray(), false, output);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(0u, e.Message().find("jse ")) << e.Message();
    EXPECT_NE(std::string::npos, e.Message().find("LHA32")) << e.Message();
  }
  // Once jse is given, all four requests fail on jso instead; the checks that follow show that
  // neither assertion leaves a library call or a CommandLine behind.
  o.jse = 0;
  for (int request = 0; request < 4; ++request) {
    try {
      switch (request) {
        case 0: lha.UnpackFiles(nullptr, "a.lzh", o, "C:\\", TFileArray(), false, output); break;
        case 1: lha.PackFiles(nullptr, "a.lzh", o, "C:\\", TFileArray(), false, output); break;
        case 2: lha.RemoveItems(nullptr, "a.lzh", o, "C:\\", TFileArray(), false, output); break;
        case 3: lha.UnpackToMem(nullptr, "a.lzh", o, "e.txt", nullptr, 0, nullptr); break;
      }
      ADD_FAILURE() << request;
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(0u, e.Message().find("jso ")) << e.Message();
    }
  }
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(lha.CommandLine.empty());
}

TEST_F(FamilyDrivers, LhaRequestsReachTheLibrary) {
  TLha32 lha;
  TArchiverOptions o;
  o.jso = 1;
  o.jse = 0;
  // The 100-character buffer shows up in the journal as out=100, while an empty string gives
  // out=null.
  std::string output(100, '\0');
  EXPECT_EQ(0, lha.UnpackFiles(nullptr, "A.LZH", o, "C:\\Work", TFileArray(), false, output));
  EXPECT_EQ(0, lha.UpdateArchive(nullptr, "A.LZH", o, "C:\\Work", TFileArray(), false, output));
  EXPECT_EQ(0, lha.RemoveItems(nullptr, "A.LZH", o, "C:\\Work", TFileArray(), false, output));
  EXPECT_EQ(0, lha.MakeSfx(nullptr, "A.LZH", o, "C:\\Out", output));
  // written starts at 7, so reading 0 afterwards shows that UnpackToMem wrote it.
  DWORD written = 7;
  EXPECT_EQ(0, lha.UnpackToMem(nullptr, "A.LZH", o, "e.txt", nullptr, 0, &written));
  EXPECT_EQ(0u, written);
  // The journal records this call as 18 for arguments 2 and 16.
  EXPECT_NE(0, lha.CheckArchive("A.LZH", 2, 16));
  // With an owner window, n is 1 whatever the option says.
  lha.OwnerWindow = reinterpret_cast<HWND>(1);
  o.n = 0;
  EXPECT_EQ(0, lha.UnpackFiles(nullptr, "A.LZH", o, "", TFileArray(), false, output));
  // The verbs are x for extraction, f for update, d for removal and s for the self-extractor;
  // removal has no folder and ExtractMem has no verb.
  std::vector<std::string> expected = {
      "unlha32: Unlha x -+ -jse0 -jso1  \"A.LZH\" \"C:\\Work\\\"  out=100",
      "unlha32: Unlha f -+ -jse0 -jso1  \"A.LZH\" \"C:\\Work\\\"  out=100",
      "unlha32: Unlha d -+ -jse0 -jso1  \"A.LZH\"  out=100",
      "unlha32: Unlha s -+ -jse0 -jso1  \"A.LZH\" \"C:\\Out\\\"  out=100",
      "unlha32: ExtractMem  -+ -jse0 -jso1  \"A.LZH\" \"e.txt\" ",
      "unlha32: CheckArchive A.LZH 18",
      "unlha32: Unlha x -+ -n1 -jse0 -jso1  \"A.LZH\"  out=100",
  };
  EXPECT_EQ(expected, Calls());
}

TEST_F(FamilyDrivers, ArjExtractsWithLhaLinesAndRefusesTheRest) {
  TArj32 arj;
  TArchiverOptions o;
  std::string output;
  // ARJ applies the same jse and jso assertions as LHA before extracting.
  EXPECT_THROW(arj.UnpackFiles(nullptr, "A.ARJ", o, "C:\\", TFileArray(), false, output), EAssertionFailed);
  o.jse = 1;
  o.jso = 1;
  EXPECT_EQ(0, arj.UnpackFiles(nullptr, "A.ARJ", o, "C:\\", TFileArray(), false, output));
  // Every operation other than extraction and checking is refused with EArchiver, and none of them
  // appears in the journal.
  EXPECT_THROW(arj.PackFiles(nullptr, "A.ARJ", o, "C:\\", TFileArray(), false, output), EArchiver);
  EXPECT_THROW(arj.RemoveItems(nullptr, "A.ARJ", o, "", TFileArray(), false, output), EArchiver);
  EXPECT_THROW(arj.UpdateArchive(nullptr, "A.ARJ", o, "", TFileArray(), false, output), EArchiver);
  EXPECT_THROW(arj.MakeSfx(nullptr, "A.ARJ", o, "", output), EArchiver);
  EXPECT_THROW(arj.UnpackToMem(nullptr, "A.ARJ", o, "e", nullptr, 0, nullptr), EArchiver);
  EXPECT_NE(0, arj.CheckArchive("A.ARJ", 1, 16));
  EXPECT_TRUE(arj.SetOwnerWindowEx(reinterpret_cast<HWND>(5), nullptr));
  EXPECT_EQ(reinterpret_cast<HWND>(5), arj.OwnerWindow);
  // Only unarj32j appears in the journal, and the LHA library handle stays null.
  EXPECT_EQ(nullptr, Lha32Dll) << "the LHA library is never loaded for ARJ";
  std::vector<std::string> expected = {"unarj32j: Unarj x -+ -jse1 -jso1  \"A.ARJ\" \"C:\\\"  out=null",
                                       "unarj32j: CheckArchive A.ARJ 17", "unarj32j: SetOwnerWindowEx"};
  EXPECT_EQ(expected, Calls());
}

// Each row checks three builders on the same names; the unzip and zip lines write a leading '-' as
// [-], '[' as [[], and a plain backslash as '/', while the LMZIP line keeps the names as given.
TEST_F(FamilyDrivers, ZipCommandLines) {
  TZip32 zip;
  TArchiverOptions o;
  using O = TArchiverOptions;
  struct Row {
    const char* why;
    Opt opt;
    std::string unzip, zipLine, lmzip;
  } rows[] = {
      {"defaults", {}, "", " -D", ""},
      {"c=1, x=0", {{{&O::c, 1}, {&O::x, 0}}}, " -o -j", " -D -j", " -o -j"},
      {"n=1", {{{&O::n, 1}}}, " --i", " -D -q -o", ""},
      {"a=1", {{{&O::a, 1}}}, "", " -S -D", ""},
      {"a=2", {{{&O::a, 2}}}, "", " -S", ""},
      {"every zip switch",
       {{{&O::a, 0}, {&O::l, 1}, {&O::r, 1}, {&O::u, 1}, {&O::jc, 1}, {&O::ji, 1}, {&O::jm, 9}, {&O::gd, 1}}},
       "",
       " -D -v -r -u -FF -k -9 -J",
       ""},
  };
  // In the second name the 0x5C byte that follows 0x95 stays as it is, while the plain backslash
  // in the first name becomes '/'.
  Names names({"-a[1]\\b.txt", "\x95\x5C[x].txt"});
  for (const Row& row : rows) {
    row.opt.ApplyTo(o);
    // The archive and base folder are not rewritten; only the names are.
    const std::string tail = "  \"C:\\A[1].ZIP\" \"C:\\W\\\" ";
    EXPECT_EQ("-x" + row.unzip + tail + "\"[-]a[[]1]/b.txt\" \"\x95\x5C[[]x].txt\" ",
              zip.BuildUnZipCmd("-x", "C:\\A[1].ZIP", o, "C:\\W", names, false))
        << row.why;
    EXPECT_EQ(row.zipLine + tail + "\"[-]a[[]1]/b.txt\" \"\x95\x5C[[]x].txt\" ",
              zip.BuildZipCmd("", "C:\\A[1].ZIP", o, "C:\\W", names, false))
        << row.why;
    EXPECT_EQ("-ru" + row.lmzip + tail + "\"-a[1]\\b.txt\" \"\x95\x5C[x].txt\" ",
              zip.BuildLMZipCmd("-ru", "C:\\A[1].ZIP", o, "C:\\W", names, false))
        << row.why;
  }
  // The owner window also asks for progress.
  o.init();
  zip.OwnerWindow = reinterpret_cast<HWND>(1);
  // An owner window adds --i to the unzip line even though n is not given.
  EXPECT_EQ("-x --i  \"A.ZIP\" ", zip.BuildUnZipCmd("-x", "A.ZIP", o, "", TFileArray(), false));
}

TEST_F(FamilyDrivers, ZipLibrariesAndEntryOrder) {
  TZip32 zip;
  TArchiverOptions o;
  std::string output;
  Names names({"-a[1]\\b.txt"});
  // Extraction goes to unzip32, while packing, removal (-d) and update (-f) go to zip32j; every
  // zip32j line carries -D under default options.
  EXPECT_EQ(0, zip.UnpackFiles(nullptr, "A.ZIP", o, "C:\\W", names, false, output));
  EXPECT_EQ(0, zip.PackFiles(nullptr, "A.ZIP", o, "C:\\W", TFileArray(), false, output));
  EXPECT_EQ(0, zip.RemoveItems(nullptr, "A.ZIP", o, "C:\\W", names, false, output));
  EXPECT_EQ(0, zip.UpdateArchive(nullptr, "A.ZIP", o, "C:\\W", TFileArray(), false, output));
  // For arguments 3 and 16 the journal records 3.
  EXPECT_NE(0, zip.CheckArchive("A.ZIP", 3, 16));
  // The backslash in the member name becomes '/' before ExtractMem is called.
  EXPECT_EQ(0, zip.UnpackToMem(nullptr, "A.ZIP", o, "x\\y.txt", nullptr, 0, nullptr));
  HARC h = zip.FindOpen(nullptr, "C:\\A.ZIP", 0);
  TIndivisualInfo info{};
  zip.FindFirst(h, info, "*");
  zip.FindClose(h);
  // Owner window calls go to unzip32, as the last two journal lines show.
  EXPECT_TRUE(zip.SetOwnerWindowEx(reinterpret_cast<HWND>(3), nullptr));
  EXPECT_TRUE(zip.KillOwnerWindowEx(reinterpret_cast<HWND>(3)));
  std::vector<std::string> expected = {
      "unzip32: UnZip -x  \"A.ZIP\" \"C:\\W\\\" \"[-]a[[]1]/b.txt\"  out=null",
      "zip32j: Zip  -D  \"A.ZIP\" \"C:\\W\\\"  out=null",
      "zip32j: Zip -d -D  \"A.ZIP\" \"[-]a[[]1]/b.txt\"  out=null",
      "zip32j: Zip -f -D  \"A.ZIP\" \"C:\\W\\\"  out=null",
      "unzip32: CheckArchive A.ZIP 3",
      "unzip32: ExtractMem   \"A.ZIP\" \"x/y.txt\" ",
      // Listing goes to LMZIP32 first, under its own spelling of the names.
      "lmzip32: OpenArchive C:\\A.ZIP 0",
      "lmzip32: FindFirst (nil) *",
      "lmzip32: CloseArchive (nil)",
      "unzip32: SetOwnerWindowEx",
      "unzip32: KillOwnerWindowEx",
  };
  EXPECT_EQ(expected, Calls());
}

TEST_F(FamilyDrivers, ZipWithoutSomeLibraries) {
  TArchiverOptions o;
  std::string output;
  // Only LMZIP32: it lists, extracts and creates; packing deletes the old archive and uses -ru.
  OnlyLibraries({"lmzip32.dll.so"});
  {
    TZip32 zip;
    fs::path archive = dir_ / "old.zip";
    WriteFile(archive, "old archive");
    // With only LMZIP32 present, the existing archive is gone after packing, and the journal shows
    // the -ru verb.
    EXPECT_EQ(0, zip.PackFiles(nullptr, OnDriveZ(archive), o, "C:\\W", TFileArray(), false, output));
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_EQ(0, zip.UnpackFiles(nullptr, "A.ZIP", o, "C:\\W", TFileArray(), false, output));
    EXPECT_NE(0, zip.CheckArchive("A.ZIP", 0, 0));
    std::vector<std::string> expected = {"lmzip32: Zip -ru  \"" + OnDriveZ(archive) + "\"  out=null",
                                         "lmzip32: Unzip -x  \"A.ZIP\" \"C:\\W\\\"  out=null",
                                         "lmzip32: CheckArchive A.ZIP 0"};
    EXPECT_EQ(expected, Calls());
    // Owner windows go to UNZIP32 only.
    EXPECT_THROW(zip.SetOwnerWindowEx(reinterpret_cast<HWND>(1), nullptr), EEntryNotFound);
  }
  ReleaseArchiverDLL();
  // Only UNZIP32: no packing; a required entry that only ZIP32J would have is named.
  OnlyLibraries({"unzip32.dll.so"});
  {
    TZip32 zip;
    try {
      // The refusal message starts with "ZIP" and names ZIP32J.DLL.
      zip.PackFiles(nullptr, "A.ZIP", o, "", TFileArray(), false, output);
      FAIL();
    } catch (const EArchiver& e) {
      EXPECT_EQ(0u, e.Message().find("ZIP")) << e.Message();
      EXPECT_NE(std::string::npos, e.Message().find("ZIP32J.DLL"));
    }
    try {
      // A direct call to an entry that unzip32 does not provide raises EEntryNotFound; its message
      // is compared byte for byte with a fixed prefix.
      ZipDll->CallZip(nullptr, "-A x", nullptr, 0);
      FAIL();
    } catch (const EEntryNotFound& e) {
      EXPECT_EQ(0u, e.Message().find("Zip \x82\xCC\x83G\x83\x93\x83g\x83\x8A\x82\xAA DLL")) << e.Message();
    }
  }
  ReleaseArchiverDLL();
  // None: the driver is made, but extraction names both libraries it could use.
  OnlyLibraries({});
  // The driver is constructed without any library; only the operation fails.
  TZip32 zip;
  try {
    zip.UnpackFiles(nullptr, "A.ZIP", o, "", TFileArray(), false, output);
    FAIL();
  } catch (const EArchiver& e) {
    EXPECT_NE(std::string::npos, e.Message().find("UNZIP32.DLL")) << e.Message();
    EXPECT_NE(std::string::npos, e.Message().find("LMZIP32.DLL")) << e.Message();
  }
  // With no library loaded, IsZipArchive is false.
  EXPECT_FALSE(IsZipArchive("A.ZIP"));
}

TEST_F(FamilyDrivers, OtherBuilders) {
  using O = TArchiverOptions;
  TArchiverOptions o;
  TCab32 cab;
  TTar32 tar;
  TTgz32 tgz;
  TBZ232 bz2;
  TRar32 rar;
  TBGA32 bga;
  TSevenZip32 sz;
  struct Row {
    const char* why;
    TArchiver* driver;
    Opt opt;
    std::string verb, base, expected;
  } rows[] = {
      {"cab defaults", &cab, {}, "-x", "C:\\W", "-x  \"A\" \"C:\\W\\\" "},
      {"cab switches", &cab,
       {{{&O::c, 1}, {&O::n, 1}, {&O::r, 1}, {&O::x, 0}, {&O::ji, 1}}},
       "-a", "", "-a -o -i -r -j -q  \"A\" "},
      {"cab x=-1 keeps folders", &cab, {{{&O::x, -1}}}, "-x", "", "-x  \"A\" "},
      {"tar defaults", &tar, {}, "x", "C:\\W", "x  -f \"A\" -o \"C:\\W\\\" "},
      {"tar switches", &tar,
       {{{&O::a, 1}, {&O::n, 1}, {&O::o, 1}, {&O::p, 1}, {&O::x, 0}}, " -v"},
       "c", "", "c -AH --display-dialog=0 -g --check-all-path=1 --use-directory=0  -v -f \"A\" "},
      {"tar a=0", &tar, {{{&O::a, 0}}}, "x", "", "x -I  -f \"A\" "},
      {"tgz jm=9", &tgz, {{{&O::jm, 9}}}, "x", "", "x -z9  -f \"A\" "},
      {"tgz jm=-1", &tgz, {}, "x", "", "x -z  -f \"A\" "},
      {"bz2 jm=5", &bz2, {{{&O::jm, 5}}}, "x", "", "x -B5  -f \"A\" "},
      {"bz2 jm=0", &bz2, {{{&O::jm, 0}}}, "x", "", "x -B  -f \"A\" "},
      {"rar defaults", &rar, {}, "-x", "", "-x -u  \"A\" "}, {"rar c=1", &rar, {{{&O::c, 1}}}, "-x", "", "-x  \"A\" "},
      {"rar c=0 m=1 p=1", &rar, {{{&O::c, 0}, {&O::m, 1}, {&O::p, 1}}}, "-x", "", "-x -u -y -s  \"A\" "},
      {"bga defaults", &bga, {}, "x", "", "x -n -j  \"A\" "},
      {"bga switches", &bga,
       {{{&O::a, 1}, {&O::c, 1}, {&O::n, 1}, {&O::r, 1}, {&O::x, 1}, {&O::jm, 3}}},
       "a", "", "a -a -o -i -r -l3  \"A\" "},
      {"bga x=0", &bga, {{{&O::x, 0}}}, "x", "", "x -n -j  \"A\" "},
      {"7z defaults", &sz, {}, "x", "C:\\W", "x -ms=off \"-oC:\\W\\\"  \"A\" "},
      {"7z m=2 wins", &sz, {{{&O::m, 2}, {&O::jn, 1}, {&O::c, 1}}}, "x", "", "x -aou -ms=off  \"A\" "},
      {"7z jn", &sz, {{{&O::jn, 1}, {&O::c, 1}}}, "x", "", "x -aos -ms=off  \"A\" "},
      {"7z c", &sz, {{{&O::c, 1}}}, "x", "", "x -aoa -ms=off  \"A\" "},
      {"7z overwrite switches only for x", &sz, {{{&O::c, 1}}}, "u", "", "u -ms=off  \"A\" "},
      {"7z switches", &sz, {{{&O::n, 1}, {&O::r, 0}, {&O::y, 1}}}, "u", "", "u -ms=off -hide -r- -y  \"A\" "},
      {"7z r=2", &sz, {{{&O::r, 2}}}, "u", "", "u -ms=off -r  \"A\" "},
      {"7z r=1", &sz, {{{&O::r, 1}}}, "u", "", "u -ms=off  \"A\" "},
      {"7z x=0 gives e", &sz, {{{&O::x, 0}}}, "x", "", "e -ms=off  \"A\" "},
      {"7z x=-1 keeps x", &sz, {{{&O::x, -1}}}, "x", "", "x -ms=off  \"A\" "},
  };
  // Each row reaches BuildCmdLine through the cast that matches its driver; a row that matched
  // none would compare against an empty line.
  for (const Row& row : rows) {
    row.opt.ApplyTo(o);
    std::string line;
    // Among the rows: CAB with x=-1 gives no -j, tar with a=0 gives -I, tgz and bz2 with jm -1 or
    // 0 give a bare -z or -B, and RAR gives -u unless c is 1.
    if (auto* d = dynamic_cast<TCab32*>(row.driver)) line = d->BuildCmdLine(row.verb, "A", o, row.base, {}, false);
    if (auto* d = dynamic_cast<TTar32*>(row.driver)) line = d->BuildCmdLine(row.verb, "A", o, row.base, {}, false);
    if (auto* d = dynamic_cast<TRar32*>(row.driver)) line = d->BuildCmdLine(row.verb, "A", o, row.base, {}, false);
    if (auto* d = dynamic_cast<TBGA32*>(row.driver)) line = d->BuildCmdLine(row.verb, "A", o, row.base, {}, false);
    // For 7-Zip, m=2 gives -aou, which wins over jn (-aos) and c (-aoa); these switches appear
    // only for x, r=0 gives -r-, r=2 gives -r, and x=0 turns the verb into e.
    if (auto* d = dynamic_cast<TSevenZip32*>(row.driver))
      line = d->BuildCmdLine(row.verb, "A", o, row.base, {}, false);
    EXPECT_EQ(row.expected, line) << row.why;
  }
  // 7-Zip: working folder, exclusions, then the base folder, user options, archive and names.
  o.init();
  o.w = "C:\\T";
  o.jx.Add("*.tmp");
  Names names({"a b"});
  // The comma expression sets UserOptions before the line is built; the working folder and
  // exclusions come before the base folder.
  EXPECT_EQ("u -ms=off \"-wC:\\T\\\" \"-x!*.tmp\" \"-oC:\\W\\\" -y \"A\" \"a b\" ",
            (o.UserOptions = "-y", sz.BuildCmdLine("u", "A", o, "C:\\W", names, false)));
  // The owner window: CAB -i, BGA -i, tar drops --display-dialog=0.
  o.init();
  o.n = 1;
  // A chained assignment gives all three drivers the same owner window.
  cab.OwnerWindow = bga.OwnerWindow = tar.OwnerWindow = reinterpret_cast<HWND>(1);
  EXPECT_EQ("-x -i  \"A\" ", cab.BuildCmdLine("-x", "A", o, "", {}, false));
  EXPECT_EQ("x -n -i -j  \"A\" ", bga.BuildCmdLine("x", "A", o, "", {}, false));
  EXPECT_EQ("x  -f \"A\" ", tar.BuildCmdLine("x", "A", o, "", {}, false));
}

TEST_F(FamilyDrivers, VerbsAndCalls) {
  TArchiverOptions o;
  std::string output;
  TCab32 cab;
  TTgz32 tgz;
  TRar32 rar;
  TBGA32 bga;
  TSevenZip32 sz;
  o.x = 0;
  // x=0 turns extraction into -e for RAR and e for 7-Zip; x=-1 keeps -x and x.
  EXPECT_EQ(0, rar.UnpackFiles(nullptr, "A", o, "", {}, false, output));
  EXPECT_EQ(0, sz.UnpackFiles(nullptr, "A", o, "", {}, false, output));
  o.x = -1;
  EXPECT_EQ(0, rar.UnpackFiles(nullptr, "A", o, "", {}, false, output));
  EXPECT_EQ(0, sz.UnpackFiles(nullptr, "A", o, "", {}, false, output));
  EXPECT_EQ(0, sz.PackFiles(nullptr, "A", o, "C:\\W", {}, false, output));
  EXPECT_EQ(0, sz.RemoveItems(nullptr, "A", o, "C:\\W", {}, false, output));
  // The journal shows the CAB archive name expanded by ExpandFileName for extraction but passed as
  // given for packing.
  EXPECT_EQ(0, cab.UnpackFiles(nullptr, "A.CAB", o, "", {}, false, output));
  EXPECT_EQ(0, cab.PackFiles(nullptr, "A.CAB", o, "", {}, false, output));
  EXPECT_EQ(0, cab.MakeSfx(nullptr, "A.CAB", o, "C:\\D", output));
  EXPECT_EQ(0, tgz.UnpackFiles(nullptr, "A", o, "", {}, false, output));
  EXPECT_EQ(0, tgz.PackFiles(nullptr, "A", o, "", {}, false, output));
  // tgz ExtractMem carries -z after an empty verb, as RAR's carries -u.
  EXPECT_EQ(0, tgz.UnpackToMem(nullptr, "A", o, "e", nullptr, 0, nullptr));
  EXPECT_EQ(0, rar.UnpackToMem(nullptr, "A", o, "e", nullptr, 0, nullptr));
  EXPECT_EQ(0, bga.PackFiles(nullptr, "A", o, "", {}, false, output));
  EXPECT_EQ(0, bga.RemoveItems(nullptr, "A", o, "C:\\W", {}, false, output));
  EXPECT_EQ(0, bga.MakeSfx(nullptr, "A", o, "C:\\D", output));
  // BGA records 17 for arguments 2 and 16 and 3 for 3 and 0, while CAB and 7-Zip record 18 for 2
  // and 16.
  EXPECT_NE(0, bga.CheckArchive("A", 2, 16));
  EXPECT_NE(0, bga.CheckArchive("A", 3, 0));
  EXPECT_NE(0, cab.CheckArchive("A", 2, 16));
  EXPECT_NE(0, sz.CheckArchive("A", 2, 16));
  std::vector<std::string> expected = {
      "unrar32: Unrar -e -u  \"A\"  out=null",
      "7zip32: SevenZip e -ms=off  \"A\"  out=null",
      "unrar32: Unrar -x -u  \"A\"  out=null",
      "7zip32: SevenZip x -ms=off  \"A\"  out=null",
      "7zip32: SevenZip u -ms=off \"-oC:\\W\\\"  \"A\"  out=null",
      "7zip32: SevenZip d -ms=off  \"A\"  out=null",
      "cab32: Cab -x  \"" + ExpandFileName("A.CAB") + "\"  out=null",
      "cab32: Cab -a  \"A.CAB\"  out=null",
      "cab32: Cab -f  \"A.CAB\" \"C:\\D\\\"  out=null",
      "tar32: Tar x -z  -f \"A\"  out=null",
      "tar32: Tar c -z  -f \"A\"  out=null",
      "tar32: ExtractMem  -z  -f \"A\" \"e\" ",
      "unrar32: ExtractMem  -u  \"A\" \"e\" ",
      "bga32: Bga a -n -j  \"A\"  out=null",
      "bga32: Bga d -n -j  \"A\"  out=null",
      "bga32: Bga s -n -j  \"A\" \"C:\\D\\\"  out=null",
      "bga32: CheckArchive A 17",
      "bga32: CheckArchive A 3",
      "cab32: CheckArchive A 18",
      "7zip32: CheckArchive A 18",
  };
  EXPECT_EQ(expected, Calls());
  // Operations a family does not have are the base class's refusals.
  EXPECT_THROW(cab.RemoveItems(nullptr, "A", o, "", {}, false, output), EArchiver);
  EXPECT_THROW(tgz.UpdateArchive(nullptr, "A", o, "", {}, false, output), EArchiver);
  EXPECT_THROW(rar.PackFiles(nullptr, "A", o, "", {}, false, output), EArchiver);
  EXPECT_THROW(rar.MakeSfx(nullptr, "A", o, "", output), EArchiver);
  EXPECT_THROW(bga.UnpackToMem(nullptr, "A", o, "e", nullptr, 0, nullptr), EArchiver);
  EXPECT_THROW(sz.UnpackToMem(nullptr, "A", o, "e", nullptr, 0, nullptr), EArchiver);
  EXPECT_THROW(sz.UpdateArchive(nullptr, "A", o, "", {}, false, output), EArchiver);
  // A library's error code comes back unchanged.
  setenv("TARC_RESULT", "32790", 1);
  EXPECT_EQ(32790, rar.UnpackFiles(nullptr, "A", o, "", {}, false, output));
}

TEST_F(FamilyDrivers, SelfExtractors) {
  // Stubs are looked for in this system folder under the scratch prefix.
  fs::path system = Root() / "prefix" / "drive_c" / "windows" / "system32";
  fs::path archive = dir_ / "pack.zip";
  WriteFile(archive, "ARCHIVE");
  fs::path dest = dir_ / "dest";
  fs::create_directories(dest);
  TArchiverOptions o;
  std::string output;
  TZip32 zip;
  // The stub must be on the search path; nothing is written without it.
  o.gw = 1;
  // With gw=1 and no stub on the search path, ESfxNoRequiredFile is raised and dest stays empty.
  EXPECT_THROW(zip.MakeSfx(nullptr, OnDriveZ(archive), o, OnDriveZ(dest), output), ESfxNoRequiredFile);
  EXPECT_TRUE(fs::is_empty(dest));
  WriteFile(system / "sfx32gui.dat", "STUB32:");
  WriteFile(system / "sfx16.dat", "STUB16:");
  EXPECT_EQ(0, zip.MakeSfx(nullptr, OnDriveZ(archive), o, OnDriveZ(dest), output));
  // The executable is the stub bytes followed by the archive bytes, named after the archive with
  // .EXE, in dest.
  EXPECT_EQ("STUB32:ARCHIVE", ReadFile(dest / "pack.EXE"));
  // zip32j is then called with -A on the executable, and that same line is kept in CommandLine.
  EXPECT_EQ("-A " + OnDriveZ(dest / "pack.EXE"), zip.CommandLine);
  EXPECT_EQ("zip32j: Zip -A " + OnDriveZ(dest / "pack.EXE") + " out=null", Calls().back());
  o.gw = 0;
  // gw=0 selects sfx16.dat, and an empty destination puts the executable beside the archive.
  EXPECT_EQ(0, zip.MakeSfx(nullptr, OnDriveZ(archive), o, "", output));
  EXPECT_EQ("STUB16:ARCHIVE", ReadFile(dir_ / "pack.EXE"));

  // tar: the stub and the archive, no library call, CommandLine untouched; bzip2 refused.
  TTgz32 tgz;
  TBZ232 bz2;
  tgz.CommandLine = "before";
  // tgz also raises ESfxNoRequiredFile while kmtarsef.exe is absent.
  EXPECT_THROW(tgz.MakeSfx(nullptr, OnDriveZ(archive), o, OnDriveZ(dest), output), ESfxNoRequiredFile);
  WriteFile(system / "kmtarsef.exe", "TARSTUB:");
  ClearJournal();
  WriteFile(dir_ / "t.tgz", "TGZ");
  EXPECT_EQ(0, tgz.MakeSfx(nullptr, OnDriveZ(dir_ / "t.tgz"), o, OnDriveZ(dest), output));
  EXPECT_EQ("TARSTUB:TGZ", ReadFile(dest / "t.EXE"));
  EXPECT_EQ("before", tgz.CommandLine);
  // The tar self-extractor is only the stub and the archive joined: the journal stays empty and
  // CommandLine still reads "before".
  EXPECT_TRUE(Calls().empty());
  try {
    bz2.MakeSfx(nullptr, OnDriveZ(dir_ / "t.tgz"), o, OnDriveZ(dest), output);
    FAIL();
  } catch (const ESfxNoRequiredFile&) {
    // bzip2 must fail with a plain EArchiver whose message starts with "BZ2 ", not with the
    // missing-stub error.
    FAIL() << "bzip2 is refused before any stub is looked for";
  } catch (const EArchiver& e) {
    EXPECT_EQ(0u, e.Message().find("BZ2 ")) << e.Message();
  }

  // 7-Zip: no 16-bit stub; module, configuration and archive; a chosen module.
  TSevenZip32 sz;
  o.gw = 0;
  // With gw=0 7-Zip raises EArchiver, since it has no 16-bit stub.
  EXPECT_THROW(sz.MakeSfx(nullptr, OnDriveZ(archive), o, OnDriveZ(dest), output), EArchiver);
  o.gw = 1;
  EXPECT_THROW(sz.MakeSfx(nullptr, OnDriveZ(archive), o, OnDriveZ(dest), output), ESfxNoRequiredFile);
  // 7z.sfx is the module chosen when none is set.
  EXPECT_STREQ("7z.sfx", SfxModuleName);
  WriteFile(system / "7z.sfx", "7ZSTUB:");
  WriteFile(dir_ / "config.txt", "CONFIG:");
  const std::string config = OnDriveZ(dir_ / "config.txt");
  // config stays alive until SfxConfigName is reset further down, so the pointer stays valid.
  SfxConfigName = config.c_str();
  fs::remove(dir_ / "pack.EXE");  // names differ only in case
  EXPECT_EQ(0, sz.MakeSfx(nullptr, OnDriveZ(archive), o, "", output));
  // The parts are joined as module, configuration, archive, and this output name ends in lowercase
  // .exe.
  EXPECT_EQ("7ZSTUB:CONFIG:ARCHIVE", ReadFile(dir_ / "pack.exe"));
  SfxConfigName = nullptr;
  EXPECT_EQ(0, sz.MakeSfx(nullptr, OnDriveZ(archive), o, "", output));
  EXPECT_EQ("7ZSTUB:ARCHIVE", ReadFile(dir_ / "pack.exe"));
  // The file for this module was never written, so ESfxNoRequiredFile follows; the name is reset
  // afterwards so later tests get the default again.
  SfxModuleName = SfxModuleNames[3];
  EXPECT_THROW(sz.MakeSfx(nullptr, OnDriveZ(archive), o, OnDriveZ(dest), output), ESfxNoRequiredFile);
  SfxModuleName = nullptr;
}

TEST_F(FamilyDrivers, ContentTestsAndDetection) {
  fs::path tarc = dir_ / "file.bin";
  // The file starts with "TARC", which every recording library opens.
  WriteFile(tarc, "TARC and more");
  fs::path other = dir_ / "other.bin";
  WriteFile(other, "nothing");
  const std::string name = OnDriveZ(tarc);
  // Every recording library opens a "TARC" file; the last family in the order (LHA) wins.
  setenv("TARC_ARCHIVETYPE", "0", 1);
  EXPECT_EQ(atLha, DetectArchiverType(name, false));
  ClearJournal();
  EXPECT_TRUE(IsLhaArchive(name));
  // The LHA check calls CheckArchive with 16, then opens the archive and closes it using the
  // handle that OpenArchive returned.
  std::vector<std::string> expected = {"unlha32: CheckArchive " + name + " 16", "unlha32: OpenArchive " + name + " 8388610",
                                       "unlha32: CloseArchive 0x5a5a"};
  EXPECT_EQ(expected, Calls());
  // Without the LHA and ZIP checks the last one that opens it is CAB.
  setenv("TARC_CHECK", "0", 1);
  EXPECT_FALSE(IsLhaArchive(name));
  EXPECT_FALSE(IsZipArchive(name));
  EXPECT_EQ(atCab, DetectArchiverType(name, false));
  // tar by the library's numbering; only tar recognises a file nobody opens.
  struct Row {
    const char* type;
    TArchiverType expected;
  } rows[] = {{"0", atNone}, {"1", atTar}, {"2", atTgz}, {"4", atTgz}, {"5", atTgz},
              {"6", atBZ2},  {"7", atBZ2}, {"8", atNone}, {"-1", atNone}};
  // No library opens "other", so the result depends only on the type tar reports: 1 gives tar, 2,
  // 4 and 5 give tgz, 6 and 7 give bz2, and anything else gives none; detection agrees with
  // IsTarArchive in each case.
  for (const Row& row : rows) {
    setenv("TARC_ARCHIVETYPE", row.type, 1);
    EXPECT_EQ(row.expected, IsTarArchive(OnDriveZ(other))) << row.type;
    EXPECT_EQ(row.expected, DetectArchiverType(OnDriveZ(other), false)) << row.type;
  }
  EXPECT_TRUE(IsSevenZipArchive(name));
  EXPECT_FALSE(IsSevenZipArchive(OnDriveZ(other)));
  EXPECT_TRUE(IsRarArchive(name) && IsArjArchive(name) && IsCabArchive(name) && IsBgaArchive(name));
  // A file that does not exist is not taken for a BGA archive.
  EXPECT_FALSE(IsBgaArchive(OnDriveZ(dir_ / "missing.bin")));
}

TEST_F(FamilyDrivers, TypeByExtension) {
  struct Row {
    const char* name;
    TArchiverType expected;
  } rows[] = {{"a.tar.bz2", atBZ2}, {"a.tbz", atBZ2}, {"A.TBZ2", atBZ2}, {"a.tgz", atTgz},
              {"a.taz", atTgz},     {"a.tb", atNone}, {"a.tbz3", atNone}};
  // With true, the extension alone decides, with case ignored; a.tb and a.tbz3 match nothing.
  for (const Row& row : rows) EXPECT_EQ(row.expected, DetectArchiverType(row.name, true)) << row.name;
}

TEST_F(FamilyDrivers, MissingLibrariesAreNamed) {
  OnlyLibraries({});
  struct Row {
    TArchiverType type;
    std::string kind, dll;
  } rows[] = {
      {atLha, "LHA" + Kind, "UNLHA32.DLL"}, {atArj, "ARJ" + Kind, "UNARJ32J.DLL"},
      {atCab, "CAB" + Kind, "CAB32.DLL"},   {atTgz, "tar/tgz/taz/bz2" + Kind, "TAR32.DLL"},
      {atRar, "RAR" + Kind, "UNRAR32.DLL"}, {atBga, "BGA" + Kind, "BGA32.DLL"},
      {at7z, "7z" + Kind, "7-zip32.dll"},
  };
  // With no libraries, creating each of these drivers raises ENoArchiverDLL; its message starts
  // with the kind text followed by a space and names the library file.
  for (const Row& row : rows) {
    const TArchiverClass* cls = ArchiverClassOfType(row.type);
    ASSERT_NE(nullptr, cls) << row.dll;
    try {
      // The unique_ptr deletes the driver if Create returns one.
      std::unique_ptr<TArchiver>(cls->Create());
      ADD_FAILURE() << row.dll;
    } catch (const ENoArchiverDLL& e) {
      EXPECT_EQ(0u, e.Message().find(row.kind + " ")) << e.Message();
      EXPECT_NE(std::string::npos, e.Message().find(row.dll)) << e.Message();
    }
  }
  // Without libraries, content detection finds no type.
  EXPECT_EQ(atNone, DetectArchiverType(OnDriveZ(dir_ / "x.bin"), false));
  // The ZIP driver is made without its libraries.
  EXPECT_NO_THROW(std::unique_ptr<TArchiver>(ArchiverClassOfType(atZip)->Create()));
}

}  // namespace
