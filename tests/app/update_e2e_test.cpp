// The whole update end to end: the real updater, placed beside a real package in a fresh
// prefix, pressed Update headless. One table of installations, options and packages that must
// update as the product's rules say, and one of failures that must leave the installation
// exactly as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "file_util.h"
#include "process.h"
#include "update_rig.h"
#include "xvfb.h"

namespace {

namespace fs = std::filesystem;
using apptest::TreeFile;

// Default installation folder; lying below Program Files, it makes the updater also run its
// per-user step in VirtualStore.
const char* const kInstall = "c:\\Program Files\\Norvane\\LQRay3.0";
// Folder that receives both the updater and LQRPack.yz1 in each prepared prefix; by default the
// updater is also started there.
const char* const kPatchkit = "c:\\Patchkit";
// Bytes value meaning "this file does not exist": With() removes such entries, and an expected
// entry with it is checked to be absent.
const char* const kAbsent = "<absent>";

// Files every successful update must leave with the package's contents; the check after a
// completed update reads each of them.
const char* const kTableB[] = {"LQRay.exe",    "LQR2DCM.exe", "English.ini", "Italiano.ini", "Japanese.ini",
                               "Francais.ini", "Spanish.ini", "Cesky.ini",   "Language.ini", "Deutsch.ini",
                               "Device.ini",   "Section.ini", "LQRay.ico",   "Polski.ini"};

// Old and New give every file distinct, recognisable contents, so a check tells whether the
// installed copy or the package's copy is present.
std::string Old(const std::string& name) { return "old " + name + "\r\n"; }
std::string New(const std::string& name) { return "new " + name + "\r\n"; }

// An installed release 3.0 rev 0.2 with help, an old manual, a read-me and a user's own file.
std::vector<TreeFile> Installation() {
  // LQRay.exe holds a release the updater accepts as updatable; the System.ini has a [Window]
  // section that a correct stamp must keep.
  std::vector<TreeFile> files = {{"LQRay.exe", apptest::UpdatableRelease()},
                                 {"System.ini", "[Option]\r\nVersion=Version 3.0 rev 0.2\r\nNORVANE=1\r\n[Window]\r\nLeft=7\r\n"},
                                 {"LQRay.ini", "[Option]\r\nVersion=Version 3.0 rev 0.2\r\nLanguage=English.ini\r\n"},
                                 {"README.TXT", Old("README.TXT")},
                                 {"Help/images/a.png", Old("a.png")},
                                 {"Help/images/sub/b.png", Old("b.png")},
                                 {"Help/LumoQRay(N)-OM-E-300.html", Old("html")},
                                 {"Help/Other.html", Old("Other.html")},
                                 {"LumoQRay(N)-OM-J-200.pdf", Old("J-200")},
                                 {"Mine.txt", "the user's own file\r\n"}};
  // LQRay.exe is already listed and Polski.ini is left out, so a completed update must add
  // Polski.ini rather than replace it.
  for (const char* name : kTableB)
    if (std::string(name) != "LQRay.exe" && std::string(name) != "Polski.ini") files.push_back({name, Old(name)});
  return files;
}

// The package: every listed file, both read-mes, its own System.ini and both manuals.
std::vector<TreeFile> Package() {
  // Every entry lies below LQRPack/; the row about entries outside that folder adds some that must
  // not reach the installation.
  std::vector<TreeFile> files = {{"LQRPack/LQRay.exe", apptest::CurrentRelease()},
                                 {"LQRPack/README.TXT", New("README.TXT")},
                                 {"LQRPack/READMEJ.TXT", New("READMEJ.TXT")},
                                 {"LQRPack/System.ini", "[Option]\r\nVersion=package\r\nNORVANE=1\r\n"},
                                 {"LQRPack/LumoQRay(N)-OM-J-300.pdf", New("J-300")},
                                 {"LQRPack/LumoQRay(N)-OM-E-301.pdf", New("E-301")}};
  for (const char* name : kTableB)
    if (std::string(name) != "LQRay.exe") files.push_back({std::string("LQRPack/") + name, New(name)});
  return files;
}

// Replaces or adds files of a list; a file given with kAbsent is taken out.
std::vector<TreeFile> With(std::vector<TreeFile> files, const std::vector<TreeFile>& changes) {
  // Each change drops any file with the same path and then appends the change unless it is
  // kAbsent; with {a:"1", b:"2"} and changes {a: kAbsent}, {c: "3"} the result is {b:"2", c:"3"}.
  for (const TreeFile& c : changes) {
    std::erase_if(files, [&](const TreeFile& f) { return f.path == c.path; });
    if (c.bytes != kAbsent) files.push_back(c);
  }
  return files;
}

// Defaults let each row name only what differs through designated initializers, which must follow
// the field order.
struct Situation {
  std::string version = "";        // lqr-prefix init --version; "" the default (Windows 10)
  std::string install = kInstall;  // where the installation lies
  std::vector<TreeFile> installChanges = {};
  std::vector<TreeFile> packageChanges = {};
  const char* country = nullptr;  // WIN.INI [Intl] iCountry; nullptr: none
  std::vector<TreeFile> perUser = {};  // below the user's VirtualStore folder
};

// Builds the prefix of a setup; the updater and its package in c:\Patchkit.
struct Prepared {
  apptest::UpdateRig rig;
  fs::path install;
  fs::path virtualStore;
  // The rig is made with the chosen Windows version before anything is placed in its prefix.
  explicit Prepared(const Situation& s) : rig(s.version) {
    install = rig.Host(s.install);
    rig.PutFiles(install, With(Installation(), s.installChanges));
    // The package is built outside drive C, so only the packed LQRPack.yz1 in c:\Patchkit is
    // visible to the updater.
    fs::path source = rig.prefix().root() / "package";
    rig.PutFiles(source, With(Package(), s.packageChanges));
    rig.Pack(source, std::string(kPatchkit) + "\\LQRPack.yz1");
    rig.PlaceUpdater(kPatchkit);
    // win.ini is written whole, so a row with a country has no other win.ini content.
    if (s.country)
      lqrtest::WriteFile(rig.DriveC() / "windows/win.ini", std::string("[Intl]\r\niCountry=") + s.country + "\r\n");
    // The VirtualStore path is taken from the user folder that is not Public; with several such
    // folders the last one listed wins.
    for (const auto& e : fs::directory_iterator(rig.DriveC() / "users"))
      if (e.path().filename() != "Public") virtualStore = e.path() / "AppData/Local/VirtualStore";
    rig.PutFiles(virtualStore, s.perUser);
  }
};

// Keeps only message boxes and error reports, after progress lines are dropped; rfind with
// position 0 tests for the prefix.
std::vector<std::string> Messages(const apptest::Result& r) {
  std::vector<std::string> messages;
  for (const std::string& line : apptest::WithoutProgress(r.lines))
    if (line.rfind("message ", 0) == 0 || line.rfind("error ", 0) == 0) messages.push_back(line);
  return messages;
}

// A message box as the driver reports it, title "Message" and then the text, e.g. Message("Update
// Completed.") is: message "Message" "Update Completed.".
std::string Message(const std::string& text) { return "message \"Message\" \"" + text + "\""; }

const std::string kStamped = "Version=Version 3.0 rev 0.4";

TEST(WholeUpdate, Outcomes) {
  // The installed System.ini with only the version changed to rev 0.4; the [Window] section shows
  // the user's file was kept and stamped rather than replaced by the package's.
  const std::string userSystemIni = "[Option]\r\nVersion=Version 3.0 rev 0.4\r\nNORVANE=1\r\n[Window]\r\nLeft=7\r\n";
  const struct Row {
    const char* what;
    Situation setup;
    std::vector<std::string> messages;
    // A path starting with "VS/" is checked below the VirtualStore folder instead of the
    // installation.
    std::vector<TreeFile> expected;  // below the installation (or "VS/..." below VirtualStore)
  } rows[] = {
      {"country 81, NORVANE on: Japanese manual added, help and old manual gone, README replaced, "
       "READMEJ not added, the user's System.ini stamped",
       {.country = "81"},
       {Message("Update Completed.")},
       {{"LumoQRay(N)-OM-J-300.pdf", New("J-300")},
        {"LumoQRay(N)-OM-E-301.pdf", kAbsent},
        {"Help/images", kAbsent},
        {"Help/LumoQRay(N)-OM-E-300.html", kAbsent},
        {"Help/Other.html", Old("Other.html")},
        {"LumoQRay(N)-OM-J-200.pdf", kAbsent},
        {"README.TXT", New("README.TXT")},
        {"READMEJ.TXT", kAbsent},
        {"Mine.txt", "the user's own file\r\n"},
        {"System.ini", userSystemIni},
        {"LQRay.ini", "[Option]\r\nVersion=Version 3.0 rev 0.4\r\nLanguage=English.ini\r\n"}}},
      {"another country: the English manual; an existing J-200 goes all the same",
       {.country = "44"},
       {Message("Update Completed.")},
       {{"LumoQRay(N)-OM-E-301.pdf", New("E-301")}, {"LumoQRay(N)-OM-J-300.pdf", kAbsent}}},
      {"no country anywhere: English; READMEJ present is replaced",
       {.installChanges = {{"READMEJ.TXT", Old("READMEJ.TXT")}}},
       {Message("Update Completed.")},
       {{"LumoQRay(N)-OM-E-301.pdf", New("E-301")}, {"READMEJ.TXT", New("READMEJ.TXT")}}},
      {"WIN.INI 99999 counts as missing: English",
       {.country = "99999"},
       {Message("Update Completed.")},
       {{"LumoQRay(N)-OM-E-301.pdf", New("E-301")}, {"LumoQRay(N)-OM-J-300.pdf", kAbsent}}},
      {"an existing manual of the chosen language stays as it is",
       {.installChanges = {{"LumoQRay(N)-OM-J-300.pdf", Old("J-300")}}, .country = "81"},
       {Message("Update Completed.")},
       {{"LumoQRay(N)-OM-J-300.pdf", Old("J-300")}}},
      {"NORVANE 0: help, old manual kept, no manual added",
       {.installChanges = {{"System.ini", "[Option]\r\nNORVANE=0\r\n"}}},
       {Message("Update Completed.")},
       {{"Help/images/a.png", Old("a.png")},
        {"Help/LumoQRay(N)-OM-E-300.html", Old("html")},
        {"LumoQRay(N)-OM-J-200.pdf", Old("J-200")},
        {"LumoQRay(N)-OM-E-301.pdf", kAbsent},
        {"System.ini", "[Option]\r\nNORVANE=0\r\nVersion=Version 3.0 rev 0.4\r\n"}}},
      {"NORVANE 01 is off too",
       {.installChanges = {{"System.ini", "[Option]\r\nNORVANE=01\r\n"}}},
       {Message("Update Completed.")},
       {{"LumoQRay(N)-OM-J-200.pdf", Old("J-200")}, {"LumoQRay(N)-OM-E-301.pdf", kAbsent}}},
      {"NORVANE absent from System.ini: off, and LQRay.ini's hexadecimal 0x1 is carried over as 1",
       {.installChanges = {{"System.ini", "[Option]\r\nVersion=old\r\n"},
                           {"LQRay.ini", "[Option]\r\nNORVANE=0x1\r\n"}}},
       {Message("Update Completed.")},
       {{"LumoQRay(N)-OM-J-200.pdf", Old("J-200")},
        {"System.ini", "[Option]\r\nVersion=Version 3.0 rev 0.4\r\nNORVANE=1\r\n"},
        {"LQRay.ini", "[Option]\r\nNORVANE=0x1\r\nVersion=Version 3.0 rev 0.4\r\n"}}},
      {"no System.ini: the option is on and the package's System.ini is the start; no LQRay.ini: one "
       "is made with the stamp alone; LQRay.ico missing is still copied",
       {.installChanges = {{"System.ini", kAbsent}, {"LQRay.ini", kAbsent}, {"LQRay.ico", kAbsent}}},
       {Message("Update Completed.")},
       {{"System.ini", "[Option]\r\nVersion=Version 3.0 rev 0.4\r\nNORVANE=1\r\n"},
        {"LQRay.ini", "[Option]\r\nVersion=Version 3.0 rev 0.4\r\n"},
        {"LQRay.ico", New("LQRay.ico")},
        {"LumoQRay(N)-OM-E-301.pdf", New("E-301")}}},
      {"entries outside the package's folder are not extracted",
       {.packageChanges = {{"Stray.txt", "stray"}, {"LQRPack/Extra.txt", "extra"}}},
       {Message("Update Completed.")},
       {{"Stray.txt", kAbsent}, {"Extra.txt", kAbsent}}},
      {"per-user copies: System.ini stamped and given the NORVANE of the LQRay.ini one folder up, "
       "the LQRay.ini beside it stamped only, Language.ini deleted",
       {.perUser = {{"Program Files/Norvane/LQRay3.0/System.ini", "[Option]\r\nVersion=old\r\n"},
                    {"Program Files/Norvane/LQRay3.0/LQRay.ini", "[Option]\r\nNORVANE=0\r\n"},
                    {"Program Files/Norvane/LQRay3.0/Language.ini", "[Language]\r\n"},
                    {"Program Files/Norvane/LQRay.ini", "[Option]\r\nNORVANE=2\r\n"}}},
       {Message("Update Completed.")},
       {{"VS/Program Files/Norvane/LQRay3.0/System.ini", "[Option]\r\nVersion=Version 3.0 rev 0.4\r\nNORVANE=2\r\n"},
        {"VS/Program Files/Norvane/LQRay3.0/LQRay.ini", "[Option]\r\nNORVANE=0\r\nVersion=Version 3.0 rev 0.4\r\n"},
        {"VS/Program Files/Norvane/LQRay3.0/Language.ini", kAbsent},
        {"VS/Program Files/Norvane/LQRay.ini", "[Option]\r\nNORVANE=2\r\n"}}},
      {"Windows XP: no per-user step",
       {.version = "winxp", .perUser = {{"Program Files/Norvane/LQRay3.0/Language.ini", "[Language]\r\n"}}},
       {Message("Update Completed.")},
       {{"VS/Program Files/Norvane/LQRay3.0/Language.ini", "[Language]\r\n"}}},
      {"not below Program Files: no per-user step",
       {.install = "c:\\NORVANE\\LQRay3.0", .perUser = {{"NORVANE/LQRay3.0/Language.ini", "[Language]\r\n"}}},
       {Message("Update Completed.")},
       {{"VS/NORVANE/LQRay3.0/Language.ini", "[Language]\r\n"}, {"LQRay.exe", apptest::CurrentRelease()}}},
      {"already current: the per-user copies only, then the second message; the installation untouched",
       {.installChanges = {{"LQRay.exe", apptest::CurrentRelease()}},
        .perUser = {{"Program Files/Norvane/LQRay3.0/Language.ini", "[Language]\r\n"}}},
       {Message("Lumo-Q-Ray V3.0 is already updated."), Message("Inifile update completed.")},
       {{"VS/Program Files/Norvane/LQRay3.0/Language.ini", kAbsent}, {"English.ini", Old("English.ini")}}},
      {"already current outside Program Files: one message",
       {.install = "c:\\NORVANE\\LQRay3.0", .installChanges = {{"LQRay.exe", apptest::CurrentRelease()}}},
       {Message("Lumo-Q-Ray V3.0 is already updated.")},
       {{"English.ini", Old("English.ini")}}},
      {"already current on Windows XP: one message",
       {.version = "winxp", .installChanges = {{"LQRay.exe", apptest::CurrentRelease()}}},
       {Message("Lumo-Q-Ray V3.0 is already updated.")},
       {}},
      {"an unlisted release: not installed, untouched",
       {.installChanges = {{"LQRay.exe", "MZ something else"}}},
       {Message("Lumo-Q-Ray V3.0 is not installed.")},
       {{"English.ini", Old("English.ini")}, {"LQRay.exe", "MZ something else"}}},
  };
  // Every row builds its own prefix, so rows cannot see each other's files.
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE("row " + std::to_string(i) + ": " + row.what);
    Prepared p(row.setup);
    auto before = apptest::Snapshot(p.install);
    // The headless driver script enters the installation folder in Edit1 and clicks Button2,
    // Update.
    apptest::Result r = p.rig.RunUpdater(kPatchkit, kPatchkit, "set Edit1 " + row.setup.install + ";click Button2");
    EXPECT_EQ(apptest::Join(Messages(r)), apptest::Join(row.messages)) << apptest::Join(r.lines);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    // A row whose last message is not "Update Completed." counts as not updated, and then the
    // installation must be byte for byte as before; VirtualStore lies outside it and may still
    // change.
    bool updated = row.messages.back() == Message("Update Completed.");
    if (updated) {
      // After a completed update each table file holds the package's copy, LQRay.exe the current
      // release.
      for (const char* name : kTableB) {
        std::string expected = std::string(name) == "LQRay.exe" ? apptest::CurrentRelease() : New(name);
        EXPECT_EQ(lqrtest::ReadFile(p.install / name), expected) << name;
      }
      // The extracted folder, the work folder and the package must not be left in the
      // installation.
      EXPECT_FALSE(fs::exists(p.install / "LQRPack"));
      EXPECT_FALSE(fs::exists(p.install / "~LQRUpdate"));
      EXPECT_FALSE(fs::exists(p.install / "LQRPack.yz1"));
    } else {
      auto after = apptest::Snapshot(p.install);
      EXPECT_EQ(after, before);
    }
    for (const TreeFile& e : row.expected) {
      // substr(3) strips the "VS/" prefix, e.g. "VS/Program Files/x" becomes "Program Files/x"
      // below VirtualStore.
      fs::path path = e.path.rfind("VS/", 0) == 0 ? p.virtualStore / e.path.substr(3) : p.install / e.path;
      if (e.bytes == kAbsent) {
        EXPECT_FALSE(fs::exists(path)) << e.path;
      } else {
        EXPECT_EQ(lqrtest::ReadFile(path), e.bytes) << e.path;
      }
    }
  }
}

}  // namespace

namespace {

// Windows path of the package inside an updater folder.
std::string PackageAt(const std::string& folder) { return folder + "\\LQRPack.yz1"; }

// Each row breaks the package, the files or the placement, and the run must show exactly one
// message, close the form and leave Program Files and ProgramData unchanged.
TEST(WholeUpdate, FailuresLeaveTheInstallationAsItWas) {
  const std::string extractError = Message("Extract Error.");
  const struct Row {
    const char* what;
    Situation setup;
    // What happens to the package after it was made: "" nothing, "remove", "corrupt",
    // "truncate", "text", "password" (packed with another password).
    std::string package;
    // Names relative to kInstall; every row uses the default installation folder.
    std::vector<std::string> readOnly;  // installed files made read-only
    std::string updaterFolder, startFolder;
    // Compared as a prefix, because update errors go on to name a file and more text.
    std::string message;     // the message, or the start of it
    std::string namedFile;   // named in the message
  } rows[] = {
      {"no package beside the updater", {}, "remove", {}, kPatchkit, kPatchkit, extractError, ""},
      {"a damaged package", {}, "corrupt", {}, kPatchkit, kPatchkit, extractError, ""},
      {"a truncated package", {}, "truncate", {}, kPatchkit, kPatchkit, extractError, ""},
      {"a file that is no archive", {}, "text", {}, kPatchkit, kPatchkit, extractError, ""},
      {"a package with another password", {}, "password", {}, kPatchkit, kPatchkit, extractError, ""},
      {"a package without a listed file", {.packageChanges = {{"LQRPack/Polski.ini", kAbsent}}}, "", {}, kPatchkit,
       kPatchkit, extractError, ""},
      {"a package without the manual this installation needs",
       {.packageChanges = {{"LQRPack/LumoQRay(N)-OM-J-300.pdf", kAbsent}}, .country = "81"}, "", {}, kPatchkit,
       kPatchkit, extractError, ""},
      {"a package without the README this installation has",
       {.packageChanges = {{"LQRPack/README.TXT", kAbsent}}}, "", {}, kPatchkit, kPatchkit, extractError, ""},
      {"the package only in the start folder, not beside the updater", {}, "", {}, "c:\\Elsewhere", kPatchkit,
       extractError, ""},
      {"a read-only file deleted before the copies", {}, "", {"English.ini"}, kPatchkit, kPatchkit,
       "message \"Message\" \"Update Error.", "English.ini"},
      {"a read-only file replaced last", {.installChanges = {{"Polski.ini", Old("Polski.ini")}}}, "", {"Polski.ini"},
       kPatchkit, kPatchkit, "message \"Message\" \"Update Error.", "Polski.ini"},
      {"a folder where a listed file goes", {.installChanges = {{"LQRay.ico", kAbsent}, {"LQRay.ico/x", "x"}}}, "",
       {}, kPatchkit, kPatchkit, "message \"Message\" \"Update Error.", "LQRay.ico"},
      {"a read-only System.ini", {}, "", {"System.ini"}, kPatchkit, kPatchkit, "message \"Message\" \"Update Error.",
       "System.ini"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE("row " + std::to_string(i) + ": " + row.what);
    Prepared p(row.setup);
    fs::path package = p.rig.Host(PackageAt(kPatchkit));
    // The original bytes are read before any change, since corrupt and truncate both start from
    // them.
    std::string bytes = lqrtest::ReadFile(package);
    if (row.package == "remove") fs::remove(package);
    if (row.package == "corrupt") {
      // Eight bytes from the middle are inverted; in a 1000-byte package, bytes 500 to 507.
      for (size_t at = bytes.size() / 2; at < bytes.size() / 2 + 8; ++at) bytes[at] = static_cast<char>(~bytes[at]);
      lqrtest::WriteFile(package, bytes);
    }
    if (row.package == "truncate") lqrtest::WriteFile(package, bytes.substr(0, bytes.size() / 2));
    if (row.package == "text") lqrtest::WriteFile(package, "This is not an archive.\r\n");
    if (row.package == "password") {
      // The same source is packed again over the same path with a different password.
      ASSERT_TRUE(p.rig.Pack(p.rig.prefix().root() / "package", PackageAt(kPatchkit), "K3B7F1G5J9N"));
    }
    // A second updater copy goes to the other folder while the run still starts in c:\Patchkit, so
    // the package is only in the start folder.
    if (row.updaterFolder != kPatchkit) p.rig.PlaceUpdater(row.updaterFolder);
    for (const std::string& name : row.readOnly)
      ASSERT_TRUE(p.rig.prefix().Tool({"attrib", "+R", std::string(kInstall) + "\\" + name}));
    // The whole of Program Files and ProgramData are compared, not only the installation, so a
    // change anywhere in them fails the row.
    auto before = apptest::Snapshot(p.rig.DriveC() / "Program Files");
    auto startMenu = apptest::Snapshot(p.rig.DriveC() / "ProgramData");

    apptest::Result r =
        p.rig.RunUpdater(row.updaterFolder, row.startFolder, std::string("set Edit1 ") + kInstall + ";click Button2");
    std::vector<std::string> messages = Messages(r);
    // Exactly one message: a failure must not be followed by a completion or per-user message.
    ASSERT_EQ(messages.size(), 1u) << apptest::Join(r.lines);
    EXPECT_EQ(messages[0].rfind(row.message, 0), 0u) << messages[0];
    if (!row.namedFile.empty()) {
      EXPECT_NE(messages[0].find(row.namedFile), std::string::npos) << messages[0];
      EXPECT_NE(messages[0].find("The installation was left unchanged."), std::string::npos) << messages[0];
    }
    // After the message the program closes its form by itself.
    EXPECT_EQ(apptest::WithoutProgress(r.lines).back(), "close Form1");
    EXPECT_EQ(apptest::Snapshot(p.rig.DriveC() / "Program Files"), before);
    EXPECT_EQ(apptest::Snapshot(p.rig.DriveC() / "ProgramData"), startMenu);
  }
}

// Started in c:\Elsewhere, the updater must still find and extract the package in its own folder.
TEST(WholeUpdate, StartedFromAnotherFolderExtractsThePackageBesideTheUpdater) {
  Prepared p({});
  apptest::Result r = p.rig.RunUpdater(kPatchkit, "c:\\Elsewhere", std::string("set Edit1 ") + kInstall + ";click Button2");
  EXPECT_EQ(apptest::Join(Messages(r)), apptest::Join({Message("Update Completed.")}));
  EXPECT_EQ(lqrtest::ReadFile(p.install / "LQRay.exe"), apptest::CurrentRelease());
  // A second run finds the release current.
  r = p.rig.RunUpdater(kPatchkit, kPatchkit, std::string("set Edit1 ") + kInstall + ";click Button2");
  // front() because this installation is below Program Files, where the per-user step adds a
  // second message after this one.
  EXPECT_EQ(Messages(r).front(), Message("Lumo-Q-Ray V3.0 is already updated."));
}

}  // namespace

namespace {

// A read-only per-user System.ini makes the per-user step fail after the installation was already
// updated.
TEST(WholeUpdate, RefusedPerUserWriteIsShownAndTheWindowStaysOpen) {
  Prepared p({.perUser = {{"Program Files/Norvane/LQRay3.0/System.ini", "[Option]\r\nVersion=old\r\n"}}});
  // Up three levels from VirtualStore (Local, AppData) to the user's folder, whose name the
  // Windows path for attrib needs.
  std::string user = p.virtualStore.parent_path().parent_path().parent_path().filename().string();
  ASSERT_TRUE(p.rig.prefix().Tool({"attrib", "+R",
                                   "c:\\users\\" + user +
                                       "\\AppData\\Local\\VirtualStore\\Program Files\\Norvane\\LQRay3.0\\System.ini"}));
  apptest::Result r = p.rig.RunUpdater(kPatchkit, kPatchkit, std::string("set Edit1 ") + kInstall + ";click Button2");
  std::vector<std::string> lines = apptest::WithoutProgress(r.lines);
  // At least three lines are needed because the checks index the last three.
  ASSERT_GE(lines.size(), 3u) << apptest::Join(r.lines);
  // The files were replaced; the per-user step raised the framework's write error, which the
  // application object showed; the window stayed open until the script ran out.
  EXPECT_EQ(lines[lines.size() - 3].rfind("error \"", 0), 0u) << lines[lines.size() - 3];
  EXPECT_NE(lines[lines.size() - 3].find("System.ini"), std::string::npos) << lines[lines.size() - 3];
  EXPECT_EQ(lines[lines.size() - 2], "idle");
  EXPECT_EQ(lines.back(), "close Form1");
  EXPECT_EQ(lqrtest::ReadFile(p.install / "LQRay.exe"), apptest::CurrentRelease());
  // The read-only per-user file keeps its old contents.
  EXPECT_EQ(lqrtest::ReadFile(p.virtualStore / "Program Files/Norvane/LQRay3.0/System.ini"),
            "[Option]\r\nVersion=old\r\n");
}

}  // namespace

namespace {

// The same update with the FLTK driver under Xvfb: Update is clicked, the archiver's progress
// window is kept as a screenshot, and the run ends with the message box, confirmed with Return;
// the installation is then the new release.
TEST(WholeUpdateGui, UpdateUnderXvfb) {
  // Without Xvfb the test is skipped; with it, xdotool is required and its absence fails the test.
  if (!lqrtest::OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(lqrtest::OnPath("xdotool")) << "xdotool is needed with Xvfb";
  lqrtest::Xvfb x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  // 48 MiB that do not compress, beside the listed files: an extraction long enough to be
  // watched in slices.
  std::string filler(48u << 20, '\0');
  uint64_t state = 0x9E3779B97F4A7C15ull;
  for (size_t i = 0; i + 8 <= filler.size(); i += 8) {
    // One xorshift64 step (shifts 13, 7, 17); its output does not compress, so extraction takes
    // time.
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    std::memcpy(&filler[i], &state, 8);
  }
  // Country 81, so the Japanese manual is the one to check afterwards; the filler is extracted
  // with the listed files.
  Prepared p({.packageChanges = {{"LQRPack/Filler.bin", std::move(filler)}}, .country = "81"});
  // The updater copy placed in c:\Patchkit is started with the build's libraries on the library
  // and DLL paths.
  lqrtest::RunOptions options(p.rig.Host(kPatchkit) / "lqr-updater", {},
                              {{"DISPLAY", x.display()},
                               {"WINEPREFIX", p.rig.prefix().prefix().string()},
                               {"LD_LIBRARY_PATH", std::string(LQR_BUILD_DIR) + "/lib"},
                               {"LQR_DLLPATH", std::string(LQR_BUILD_DIR) + "/lib/lqr"},
                               {"LSAN_OPTIONS", lqrtest::GuiLsanOptions()}});
  options.unset = {"LQR_UI"};
  // Started in its own folder, so the package is found beside it.
  options.work_dir = p.rig.Host(kPatchkit);
  options.stdout_file = p.rig.prefix().root() / "out.txt";
  lqrtest::Child updater(options);
  ASSERT_TRUE(updater.started());

  std::string window = x.WaitForWindow("^Lumo-Q-Ray Ver3.0 rev0.4 Updater$");
  ASSERT_FALSE(window.empty()) << "the main window never appeared";
  // Update (Button2) sits at 248,72, 75x25 in the client area; discovery filled in the folder.
  x.Click(window, 285, 84);
  // The extraction takes a fraction of a second: the updater runs in slices of 2 ms, stopped in
  // between while the test looks for the progress window, and stopped for the screenshot.
  auto look = [&](const char* pattern) {
    // Prints the id of the first visible window whose name matches, or nothing.
    return x.Shell("xdotool search --onlyvisible --name '" + std::string(pattern) + "' | head -n 1");
  };
  std::string progress;
  // At most 20000 slices of 2 ms. Each pass stops the process before looking, and the loop also
  // ends when the message box is already up, so an update that finished unseen does not spin until
  // the limit.
  for (int slice = 0; slice < 20000; ++slice) {
    updater.Signal(SIGSTOP);
    progress = look("^Extracting");
    // Breaking here leaves the process stopped; it is resumed after the screenshot.
    if (!progress.empty() || !look("^Message$").empty()) break;
    updater.Signal(SIGCONT);
    usleep(2000);
  }
  EXPECT_FALSE(progress.empty()) << "the progress window was never seen";
  if (!progress.empty()) {
    // A few more slices to draw it.
    for (int slice = 0; slice < 3; ++slice) {
      updater.Signal(SIGCONT);
      usleep(2000);
      updater.Signal(SIGSTOP);
    }
    if (lqrtest::OnPath("import")) {
      fs::path shot = lqrtest::ArtifactsDir() / "update_progress_window.png";
      x.Screenshot(progress, shot);
      EXPECT_TRUE(fs::exists(shot) && fs::file_size(shot) > 0) << shot;
    }
  }
  // Resumes the process whichever way the loops ended; the break and the drawing slices both leave
  // it stopped.
  updater.Signal(SIGCONT);
  std::string box = x.WaitForWindow("^Message$", 120);
  ASSERT_FALSE(box.empty()) << "no message box at the end of the update";
  if (lqrtest::OnPath("import")) x.Screenshot(box, lqrtest::ArtifactsDir() / "update_completed.png");
  // Return confirms the box, after which the program must end by itself.
  x.Key(box, "Return");
  std::optional<int> code = updater.Wait(60);
  ASSERT_TRUE(code.has_value()) << "the program did not end after the message";
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(lqrtest::ReadFile(p.install / "LQRay.exe"), apptest::CurrentRelease());
  EXPECT_EQ(lqrtest::ReadFile(p.install / "LumoQRay(N)-OM-J-300.pdf"), New("J-300"));
  EXPECT_FALSE(fs::exists(p.install / "~LQRUpdate"));
  EXPECT_FALSE(fs::exists(p.install / "LQRPack"));
}

}  // namespace

namespace {

// lnkinfo's value of one field ("<name><tabs>: <value>").
std::string LnkInfoField(const fs::path& file, const std::string& name) {
  // lnkinfo reads the link on the host, independently of the program's own link code.
  lqrtest::RunResult r = lqrtest::Run({"/usr/bin/lnkinfo", {file.string()}});
  for (const std::string& line : r.lines()) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    // The key is trimmed of spaces and tabs on both sides, so "Local path\t\t: X" gives "Local
    // path".
    key.erase(0, key.find_first_not_of(" \t"));
    key.erase(key.find_last_not_of(" \t") + 1);
    if (key == name) return line.substr(line.find_first_not_of(" \t", colon + 1));
  }
  // Marker returned when no line carries the field.
  return "<none>";
}

TEST(WholeUpdate, StartMenuLosesTheHelpShortcutAndGainsTheManual) {
  // All-users start-menu folder inside the prefix, where the program's shortcut is created before
  // the run.
  const std::string menu = "c:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Lumo-Q-Ray 3.0";
  const struct {
    const char* country;
    std::string link;  // UTF-8
    std::string manual;
  } rows[] = {{"1", "Lumo-Q-Ray Manual.lnk", "LumoQRay(N)-OM-E-301.pdf"},
              {"81", "Lumo-Q-Ray \xE5\x8F\x96\xE6\x89\xB1\xE8\xAA\xAC\xE6\x98\x8E\xE6\x9B\xB8.lnk",
               "LumoQRay(N)-OM-J-300.pdf"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.country);
    Prepared p({.country = row.country});
    fs::create_directories(p.rig.Host(menu));
    // The product's shortcut is made with the prefix tool so the run finds it; the help shortcut
    // beside it must be removed.
    ASSERT_TRUE(p.rig.prefix().Tool({"link", "create", menu + "\\Lumo-Q-Ray Ver3.0.lnk", std::string(kInstall) + "\\LQRay.exe"}));
    ASSERT_TRUE(p.rig.prefix().Tool({"link", "create", menu + "\\Lumo-Q-Ray Help.lnk", std::string(kInstall) + "\\Help\\x.htm"}));
    apptest::Result r = p.rig.RunUpdater(kPatchkit, kPatchkit, std::string("set Edit1 ") + kInstall + ";click Button2");
    EXPECT_EQ(apptest::Join(Messages(r)), apptest::Join({Message("Update Completed.")}));
    fs::path folder = p.rig.Host(menu);
    EXPECT_FALSE(fs::exists(folder / "Lumo-Q-Ray Help.lnk"));
    EXPECT_TRUE(fs::exists(folder / "Lumo-Q-Ray Ver3.0.lnk"));
    // u8path, because the expected name is given in UTF-8.
    fs::path manual = folder / fs::u8path(row.link);
    ASSERT_TRUE(fs::exists(manual)) << manual;
    // The stored path carries an upper-case drive letter.
    EXPECT_EQ(LnkInfoField(manual, "Local path"), "C:\\Program Files\\Norvane\\LQRay3.0\\" + row.manual);
    // The installed manual is the target, and the link carries its size.
    EXPECT_EQ(LnkInfoField(manual, "File size"), std::to_string(fs::file_size(p.install / row.manual)) + " bytes");
  }
}

}  // namespace
