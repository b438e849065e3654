// lqr-updater end to end through the headless driver, one fresh prefix per row: discovery as
// shown in Edit1, validation, the checksum diagnostic and the outcome messages of Update, and
// the tidying of the start folder on every close.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "updater_runner.h"

namespace {

using apptest::BytesWithSum;

const char* const kStartFolder = "Start";  // c:\Start, where the updater is started
// The folder dialog at its defaults opens on the drives folder, which has no path: OK is off.
const char* const kDrivesSelected = "browse-select \"My Computer\" status=\"\" ok=off";

// The lines every run prints first: the searching window appears and goes, then the main window
// shows Edit1 as discovery filled it. Callers pass edit1 already escaped as it prints, with each
// backslash doubled.
std::vector<std::string> Start(const std::string& edit1) {
  return {"show Form2 \"Lumo-Q-Ray Updater\"", "hide Form2",
          "show Form1 \"Lumo-Q-Ray Ver3.0 rev0.4 Updater\" Edit1=\"" + edit1 + "\""};
}

// Takes a by value, so the copy itself is extended and returned, and the caller's vector is left
// as it was.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Fixture {
  std::string path;   // below drive C, '/'-separated; a trailing '/' makes an empty folder
  std::string bytes;
};

// One row is one scenario on a fresh prefix: its setup, its headless script, the exact transcript
// expected, and which start-folder entries must be gone or kept afterwards.
struct Row {
  const char* what;
  const char* version;             // lqr-prefix init --version; nullptr: the default (win10)
  bool demo;                       // lqr-prefix demo first
  std::vector<Fixture> files;
  std::vector<std::string> attrib;  // lqr-prefix attrib words, applied in pairs "CHANGE WINPATH"
  const char* script;
  std::vector<std::string> printed;
  std::vector<std::string> gone;    // below the start folder after the run
  std::vector<std::string> kept;
};

// Known and Current give the sums UpdatableRelease and CurrentRelease use in the rig; the rows
// expect Unknown's sum to be reported as not installed.
std::string Known() { return BytesWithSum(0x15E1); }
std::string Current() { return BytesWithSum(0x0D02); }
std::string Unknown() { return BytesWithSum(0x4321); }

TEST(UpdaterEndToEnd, Headless) {
  // Fixture paths prefixed with this land inside the start folder, for example the DispSum
  // settings file or a package to be tidied.
  const std::string start = std::string(kStartFolder) + "/";
  const Row rows[] = {
      {"the demo installation is found in candidate order, spelled as the candidate; closing the "
       "searching window during discovery is refused",
       nullptr, true, {}, {}, "close Form2",
       Concat(Start("c:\\\\Program files\\\\Norvane\\\\LQRay3.0"), {"idle", "close Form1"}), {}, {}},
      {"unknown releases, compressed and unindexed entries passed over; a hidden folder entered",
       nullptr, false,
       {{"Program Files/Norvane/Old/LQRay.exe", Unknown()},
        {"Program Files/Norvane/Packed/LQRay.exe", Known()},
        {"Program Files/Tessaron/NI/LQRay.exe", Known()},
        {"Tessaron/Hid/LQRay.exe", Known()}},
       {"+0x800", "c:\\Program Files\\Norvane\\Packed", "+0x2000", "c:\\Program Files\\Tessaron\\NI\\LQRay.exe",
        "+H", "c:\\Tessaron\\Hid"},
       "", Concat(Start("c:\\\\Tessaron\\\\Hid"), {"idle", "close Form1"}), {}, {}},
      {"validation does not look into a hidden subfolder; a failed check keeps the window open",
       nullptr, false, {{"Tessaron/Hid/LQRay.exe", Known()}}, {"+H", "c:\\Tessaron\\Hid"},
       "set Edit1 c:\\Tessaron;click Button2;click Button3",
       Concat(Start("c:\\\\Tessaron\\\\Hid"),
              {"message \"Message\" \"Lumo-Q-Ray V3.0 is not Installed.\"", "close Form1"}),
       {}, {}},
      {"no installation on Windows XP: the Program files default", "winxp", false, {}, {}, "",
       Concat(Start("c:\\\\Program files\\\\NORVANE\\\\LQRay3.0"), {"idle", "close Form1"}), {}, {}},
      {"no installation on Vista: the root default", "vista", false, {}, {}, "",
       Concat(Start("c:\\\\NORVANE\\\\LQRay3.0"), {"idle", "close Form1"}), {}, {}},
      {"DispSUM=1: the sum comes before any other message; the current release is already updated",
       nullptr, false,
       {{"Norvane/LQRay3.0/LQRay.exe", Current()}, {start + "DispSum", "[settings]\r\nDispSUM=1\r\n"}}, {},
       "click Button2",
       Concat(Start("c:\\\\Norvane\\\\LQRay3.0"),
              {"message \"Message\" \"Sum=0x0D02\"", "message \"Message\" \"Lumo-Q-Ray V3.0 is already updated.\"",
               "close Form1"}),
       {}, {"DispSum"}},
      {"DispSUM=0x1 (hexadecimal) shows the sum; an updatable release without a package beside the "
       "updater is an extraction error",
       nullptr, false,
       {{"Norvane/LQRay3.0/LQRay.exe", Known()}, {start + "DispSum", "[Settings]\r\ndispsum=0x1\r\n"}}, {},
       "click Button2",
       Concat(Start("c:\\\\Norvane\\\\LQRay3.0"),
              {"message \"Message\" \"Sum=0x15E1\"", "message \"Message\" \"Extract Error.\"", "close Form1"}),
       {}, {}},
      {"DispSUM=0: no sum; an unknown release chosen by hand is not installed",
       nullptr, false,
       {{"Mine/Sub/LQRay.exe", Unknown()}, {start + "DispSum", "[settings]\r\nDispSUM=0\r\n"}}, {},
       "set Edit1 c:\\Mine;click Button2",
       Concat(Start("c:\\\\NORVANE\\\\LQRay3.0"),
              {"message \"Message\" \"Lumo-Q-Ray V3.0 is not installed.\"", "close Form1"}),
       {}, {}},
      {"a failed folder check, then a second press on a good folder",
       nullptr, false, {{"Norvane/LQRay3.0/LQRay.exe", Known()}}, {},
       "set Edit1 c:\\nowhere;click Button2;set Edit1 c:\\Norvane;click Button2",
       Concat(Start("c:\\\\Norvane\\\\LQRay3.0"),
              {"message \"Message\" \"Lumo-Q-Ray V3.0 is not Installed.\"",
               "message \"Message\" \"Extract Error.\"", "close Form1"}),
       {}, {}},
      {"Cancel tidies the start folder: package, manual and an empty Patchkit go",
       nullptr, false,
       {{start + "LQRPack.yz1", "package"}, {start + "LumoQRay-OM-J-101.pdf", "manual"},
        {start + "Other.txt", "kept"}, {start + "Patchkit/", ""}},
       {}, "click Button3", Concat(Start("c:\\\\NORVANE\\\\LQRay3.0"), {"close Form1"}),
       {"LQRPack.yz1", "LumoQRay-OM-J-101.pdf", "Patchkit"}, {"Other.txt"}},
      {"the end of an update tidies too; a Patchkit that holds files survives",
       nullptr, false,
       {{"Norvane/LQRay3.0/LQRay.exe", Unknown()}, {start + "lqrpack.YZ1", "package"},
        {start + "Patchkit/Keep.txt", "kept"}},
       {}, "set Edit1 c:\\Norvane\\LQRay3.0;click Button2",
       Concat(Start("c:\\\\NORVANE\\\\LQRay3.0"),
              {"message \"Message\" \"Lumo-Q-Ray V3.0 is not installed.\"", "close Form1"}),
       {"lqrpack.YZ1"}, {"Patchkit/Keep.txt"}},
      {"Browse: the drives folder opens, a chosen folder replaces Edit1, and Update works on it",
       nullptr, false, {{"Mine/LQR/LQRay.exe", Current()}}, {},
       "click Button1;browse c:\\mine\\lqr;click Button2",
       Concat(Start("c:\\\\NORVANE\\\\LQRay3.0"),
              {"show Browse \"\"", kDrivesSelected, "browse-select \"C:\\\\Mine\\\\LQR\" status=\"\" ok=on",
               "hide Browse", "message \"Message\" \"Lumo-Q-Ray V3.0 is already updated.\"", "close Form1"}),
       {}, {}},
      {"Browse cancelled leaves Edit1 as it was",
       nullptr, false, {{"Mine/LQR/LQRay.exe", Current()}}, {},
       "set Edit1 c:\\Mine\\LQR;click Button1;browse-select c:\\Start;browse-cancel;click Button2",
       Concat(Start("c:\\\\NORVANE\\\\LQRay3.0"),
              {"show Browse \"\"", kDrivesSelected, "browse-select \"C:\\\\Start\" status=\"\" ok=on", "hide Browse",
               "message \"Message\" \"Lumo-Q-Ray V3.0 is already updated.\"", "close Form1"}),
       {}, {}},
  };
  // Each row gets its own prefix below, so files, attributes and leftovers from one row cannot
  // change discovery in the next.
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE("row " + std::to_string(i) + ": " + row.what);
    apptest::TempPrefix prefix;
    std::vector<std::string> init = {"init"};
    if (row.version) init.insert(init.end(), {"--version", row.version});
    ASSERT_TRUE(prefix.Tool(init));
    if (row.demo) {
      ASSERT_TRUE(prefix.Tool({"demo"}));
    }
    // The start folder is created before any fixtures, so rows that put nothing there still have a
    // working folder to run from.
    std::filesystem::create_directories(prefix.drive_c() / kStartFolder);
    for (const Fixture& f : row.files) {
      // Every fixture path in the rows is non-empty, which back() needs here.
      if (f.path.back() == '/') {
        std::filesystem::create_directories(prefix.drive_c() / f.path);
      } else {
        prefix.Put(f.path, f.bytes);
      }
    }
    // Words are taken two at a time, a change and then a Windows path; a trailing odd word is
    // skipped by the a + 1 bound.
    for (size_t a = 0; a + 1 < row.attrib.size(); a += 2) {
      ASSERT_TRUE(prefix.Tool({"attrib", row.attrib[a], row.attrib[a + 1]})) << row.attrib[a + 1];
    }

    apptest::Result r = prefix.Run("lqr-updater", {}, {{"LQR_UI", "headless"}, {"LQR_UI_SCRIPT", row.script}},
                                   prefix.drive_c() / kStartFolder);
    // Joining both sides makes a failure print the whole transcript, not only the first line that
    // differs.
    EXPECT_EQ(apptest::Join(r.lines), apptest::Join(row.printed));
    // Every row, including those that end in an error message, expects exit code 0 and nothing on
    // stderr, because outcomes are reported only as printed messages.
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    // Both lists are relative to the start folder, so they check the tidying the updater does when
    // it closes.
    for (const auto& name : row.gone)
      EXPECT_FALSE(std::filesystem::exists(prefix.drive_c() / kStartFolder / name)) << name;
    for (const auto& name : row.kept)
      EXPECT_TRUE(std::filesystem::exists(prefix.drive_c() / kStartFolder / name)) << name;
  }
}

TEST(UpdaterEndToEnd, MissingYz1LibraryEndsBeforeAnyWindow) {
  apptest::TempPrefix prefix;
  ASSERT_TRUE(prefix.Tool({"init"}));
  // Pointing LQR_DLLPATH at this empty folder means neither library can be found.
  std::filesystem::create_directories(prefix.root() / "nolibs");
  std::filesystem::create_directories(prefix.drive_c() / kStartFolder);
  // A package is left in the start folder so the check at the end can show that no tidying
  // happened.
  prefix.Put(std::string(kStartFolder) + "/LQRPack.yz1", "package");
  apptest::Result r = prefix.Run("lqr-updater", {},
                                 {{"LQR_UI", "headless"}, {"LQR_DLLPATH", (prefix.root() / "nolibs").string()}},
                                 prefix.drive_c() / kStartFolder);
  // Exactly one line is expected: the error. The "show Form2" line that starts every normal run
  // must not appear.
  ASSERT_EQ(r.lines.size(), 1u) << apptest::Join(r.lines);
  EXPECT_EQ(r.lines[0].rfind("error \"", 0), 0u) << r.lines[0];
  EXPECT_NE(r.lines[0].find("YYZ32.DLL"), std::string::npos) << r.lines[0];
  EXPECT_NE(r.lines[0].find("YZ1.DLL"), std::string::npos) << r.lines[0];
  EXPECT_EQ(r.exit_code, 0);
  // No window was built, so nothing was tidied either.
  EXPECT_TRUE(std::filesystem::exists(prefix.drive_c() / kStartFolder / "LQRPack.yz1"));
}

}  // namespace

namespace {

TEST(DemoInstallation, MadeTwiceAndListed) {
  apptest::TempPrefix prefix;
  for (int run = 0; run < 2; ++run) {
    // The second pass runs over what the first made, so it shows that demo succeeds on an existing
    // installation and lists the same files again.
    apptest::Result r = prefix.Run("lqr-prefix", {"demo"}, {}, prefix.root());
    ASSERT_EQ(r.exit_code, 0) << "run " << run << ": " << r.err;
    std::string printed = apptest::Join(r.lines);
    // Each name is searched for as "\name" followed by a newline, so it must appear as the last
    // part of a listed path.
    for (const char* name : {"LQRay.exe", "LQR2DCM.exe", "English.ini", "Japanese.ini", "Device.ini", "Section.ini",
                             "Language.ini", "System.ini", "LQRay.ini", "Lumo-Q-Ray Ver3.0.lnk", "LQRPack.yz1",
                             "lqr-updater"})
      EXPECT_NE(printed.find(std::string("\\") + name + "\n"), std::string::npos) << "run " << run << ": " << name;
    // Folders are listed only when they were made.
    EXPECT_EQ(printed.find("folder c:\\Patchkit\n") != std::string::npos, run == 0) << printed;
  }
  // The start folder holds the package and the updater, a link to the built program.
  std::filesystem::path start = prefix.drive_c() / "Patchkit";
  // 10u << 20 is 10485760 bytes, so the package has to be larger than 10 MiB.
  EXPECT_GT(std::filesystem::file_size(start / "LQRPack.yz1"), 10u << 20);
  // Unlike PlaceUpdater's hard link or copy, demo places the updater as a symlink, and equivalent
  // below resolves it to the built program.
  EXPECT_TRUE(std::filesystem::is_symlink(start / "lqr-updater"));
  EXPECT_TRUE(std::filesystem::equivalent(start / "lqr-updater", apptest::kBin + "lqr-updater"));
  // Exactly two entries, the package and the updater, and nothing else in the start folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(start), std::filesystem::directory_iterator()), 2);
  // No temporary file is left beside the renewed ones.
  for (const auto& e : std::filesystem::recursive_directory_iterator(prefix.drive_c()))
    EXPECT_EQ(e.path().string().find(".lqr-new"), std::string::npos) << e.path();
}

}  // namespace
