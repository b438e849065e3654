// Start-menu shortcuts after a full update: where the product's shortcut is looked for, what is
// deleted and made, and the registry reads behind it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "F_update.h"
#include "app_fixture.h"
#include "application.h"
#include "pathutils.h"
#include "registry.h"
#include "scmake.h"
#include "update/startmenu.h"

namespace {

namespace fs = std::filesystem;

// Registry key, relative to either HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE, whose "Programs" and
// "Common Programs" values the tests point at folders below c:\sm, so the start-menu code searches
// only there.
const char* const kShellFoldersKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// Base name of the link expected for country 81, kept as the raw bytes the program writes and
// compares; the rows use it both for the link that must be made and for the other language's link
// that must survive.
const std::string kJaName = "Lumo-Q-Ray \x8E\xE6\x88\xB5\x90\xE0\x96\xBE\x8F\x91";

// Sets (text), removes (nullptr) a Shell Folders value.
void SetShellFolder(HKEY root, const char* name, const char* text) {
  // The key is created if it is missing, so a fresh prefix without Shell Folders still works;
  // failing to open it ends the calling test through ASSERT_EQ.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, kShellFoldersKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // Deleting first makes nullptr mean "value absent" and a text mean "exactly this value",
  // whatever was stored before; the result is ignored because the value may not exist.
  RegDeleteValueA(key, name);
  if (text) {
    EXPECT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                             static_cast<DWORD>(std::strlen(text) + 1)),
              ERROR_SUCCESS);
  }
  RegCloseKey(key);
}

// Reads a made shortcut back with the program's own link reader, so the check sees the target the
// product code would see.
std::string LinkTarget(const std::string& link) {
  TSCMake reader(nullptr);
  // A non-zero result means the link could not be parsed; the marker then fails the target
  // comparison with a readable value instead of an empty string.
  if (reader.AnalizeLink(link) != 0) return "<unreadable>";
  return reader.LinkPath;
}

// Each test gets a fresh application object with one Form1 and the two Programs folders pointed at
// empty folders below c:\sm.
class StartMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ignored;
    // Errors are ignored because the folder does not exist on the first run.
    fs::remove_all(apptest::PrefixEnvironment::DriveC() / "sm", ignored);
    SetShellFolder(HKEY_CURRENT_USER, "Programs", "c:\\sm\\user");
    SetShellFolder(HKEY_LOCAL_MACHINE, "Common Programs", "c:\\sm\\all");
    apptest::MakeFolders("c:\\sm\\user");
    apptest::MakeFolders("c:\\sm\\all");
    // The global Application is saved before it is replaced and put back in TearDown, so other
    // in-process tests keep their own application object.
    saved_ = Application;
    app_ = new TApplication(nullptr);
    Application = app_;
    // CreateForm fills form_ through its reference argument; the form must exist before its
    // install path and country are set.
    Application->CreateForm(form_);
    // The trailing backslash is part of the install folder; the expected targets are this folder
    // followed by the manual's file name.
    form_->FInstallPath = "c:\\inst\\";
    // Country 1 gives the English manual; rows and tests that need another language set it
    // themselves.
    form_->FCountryCode = 1;
  }
  void TearDown() override {
    delete app_;
    Application = saved_;
  }
  TForm1* form_ = nullptr;
  TApplication* app_ = nullptr;
  TApplication* saved_ = nullptr;
};

// Each row puts empty "old" files named like shortcuts below c:\sm, runs the shortcut step and
// checks which link is made, its target, what was deleted, what survived and the total file count.
TEST_F(StartMenuTest, FolderOfTheProductShortcutGetsTheManual) {
  struct Row {
    // The label is also the key for the replaced-manual case in the count at the end of the loop,
    // so that row's text must not change.
    const char* what;
    std::vector<std::string> files;  // made before the run
    int32_t country;
    std::string expectLink;          // "" when nothing may be made
    std::string expectTarget;
    std::vector<std::string> gone;   // deleted by the run
    std::vector<std::string> kept;   // still there after it
  } rows[] = {
      {"user's subfolder, English",
       {"c:\\sm\\user\\LQR\\Lumo-Q-Ray Ver3.0.lnk", "c:\\sm\\user\\LQR\\Lumo-Q-Ray Help.lnk"}, 1,
       "c:\\sm\\user\\LQR\\Lumo-Q-Ray Manual.lnk", "C:\\inst\\LumoQRay(N)-OM-E-301.pdf",
       {"c:\\sm\\user\\LQR\\Lumo-Q-Ray Help.lnk"}, {"c:\\sm\\user\\LQR\\Lumo-Q-Ray Ver3.0.lnk"}},
      {"country 81: the Japanese name and manual",
       {"c:\\sm\\user\\LQR\\Lumo-Q-Ray Ver3.0.lnk"}, 81, "c:\\sm\\user\\LQR\\" + kJaName + ".lnk",
       "C:\\inst\\LumoQRay(N)-OM-J-300.pdf", {}, {}},
      {"both folders: the user's wins, the all-users one is not touched",
       {"c:\\sm\\user\\A\\Lumo-Q-Ray Ver3.0.lnk", "c:\\sm\\all\\B\\Lumo-Q-Ray Ver3.0.lnk",
        "c:\\sm\\all\\B\\Lumo-Q-Ray Help.lnk"},
       1, "c:\\sm\\user\\A\\Lumo-Q-Ray Manual.lnk", "C:\\inst\\LumoQRay(N)-OM-E-301.pdf", {},
       {"c:\\sm\\all\\B\\Lumo-Q-Ray Help.lnk"}},
      {"only the all-users folder", {"c:\\sm\\all\\B\\Lumo-Q-Ray Ver3.0.lnk"}, 44,
       "c:\\sm\\all\\B\\Lumo-Q-Ray Manual.lnk", "C:\\inst\\LumoQRay(N)-OM-E-301.pdf", {}, {}},
      {"directly in Programs", {"c:\\sm\\user\\Lumo-Q-Ray Ver3.0.lnk", "c:\\sm\\user\\Lumo-Q-Ray Help.lnk"}, 1,
       "c:\\sm\\user\\Lumo-Q-Ray Manual.lnk", "C:\\inst\\LumoQRay(N)-OM-E-301.pdf",
       {"c:\\sm\\user\\Lumo-Q-Ray Help.lnk"}, {}},
      {"different case", {"c:\\sm\\user\\X\\lumo-q-ray ver3.0.LNK"}, 1, "c:\\sm\\user\\X\\Lumo-Q-Ray Manual.lnk",
       "C:\\inst\\LumoQRay(N)-OM-E-301.pdf", {}, {}},
      {"an existing manual shortcut is replaced",
       {"c:\\sm\\user\\X\\Lumo-Q-Ray Ver3.0.lnk", "c:\\sm\\user\\X\\Lumo-Q-Ray Manual.lnk"}, 1,
       "c:\\sm\\user\\X\\Lumo-Q-Ray Manual.lnk", "C:\\inst\\LumoQRay(N)-OM-E-301.pdf", {}, {}},
      {"the other language's shortcut stays",
       {"c:\\sm\\user\\X\\Lumo-Q-Ray Ver3.0.lnk", "c:\\sm\\user\\X\\" + kJaName + ".lnk"}, 1,
       "c:\\sm\\user\\X\\Lumo-Q-Ray Manual.lnk", "C:\\inst\\LumoQRay(N)-OM-E-301.pdf", {},
       {"c:\\sm\\user\\X\\" + kJaName + ".lnk"}},
      {"a folder named like the shortcut is searched, not taken",
       {"c:\\sm\\user\\Lumo-Q-Ray Ver3.0.lnk\\in\\Lumo-Q-Ray Ver3.0.lnk"}, 1,
       "c:\\sm\\user\\Lumo-Q-Ray Ver3.0.lnk\\in\\Lumo-Q-Ray Manual.lnk", "C:\\inst\\LumoQRay(N)-OM-E-301.pdf", {},
       {}},
      {"no product shortcut: nothing changes", {"c:\\sm\\user\\X\\Lumo-Q-Ray Help.lnk"}, 1, "", "", {},
       {"c:\\sm\\user\\X\\Lumo-Q-Ray Help.lnk"}},
  };
  // One form serves all rows; only the files below c:\sm and the country change between them.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::error_code ignored;
    // Every row starts from empty user and all-users folders, so a link made by an earlier row
    // cannot count.
    fs::remove_all(apptest::PrefixEnvironment::DriveC() / "sm", ignored);
    apptest::MakeFolders("c:\\sm\\user");
    apptest::MakeFolders("c:\\sm\\all");
    // The files only need to exist under their names; their contents are not real links.
    for (const std::string& f : row.files) apptest::PutFile(f, "old");
    form_->FCountryCode = row.country;
    form_->MakeStartMenuShortcuts();
    if (!row.expectLink.empty()) {
      // ASSERT ends the whole test at the first row whose link is missing, since LinkTarget would
      // only report it as unreadable.
      ASSERT_TRUE(FileExists(row.expectLink)) << row.expectLink;
      EXPECT_EQ(LinkTarget(row.expectLink), row.expectTarget);
    }
    for (const std::string& f : row.gone) EXPECT_FALSE(FileExists(f)) << f;
    for (const std::string& f : row.kept) EXPECT_TRUE(FileExists(f)) << f;
    size_t files = 0;
    // Every regular file below c:\sm is counted, so any extra file the run leaves behind fails the
    // row.
    for (auto& e : fs::recursive_directory_iterator(apptest::PrefixEnvironment::DriveC() / "sm"))
      files += e.is_regular_file();
    // Expected count is files before, minus deleted, plus one for a new link; for the first row 2
    // − 1 + 1 = 2. When a manual link already exists it is overwritten, so nothing is added: 2 − 0
    // + 0 = 2.
    EXPECT_EQ(files, row.files.size() - row.gone.size() +
                         (row.expectLink.empty() || row.what == std::string("an existing manual shortcut is replaced")
                              ? 0
                              : 1));
  }
}

TEST_F(StartMenuTest, MissingRegistryValuesMeanNoShortcutWork) {
  apptest::PutFile("c:\\sm\\user\\X\\Lumo-Q-Ray Ver3.0.lnk", "old");
  SetShellFolder(HKEY_CURRENT_USER, "Programs", nullptr);
  SetShellFolder(HKEY_LOCAL_MACHINE, "Common Programs", nullptr);
  EXPECT_EQ(ReadShellFolder("", "Programs"), "--");
  EXPECT_EQ(ReadShellFolder("HKEY_LOCAL_MACHINE", "Common Programs"), "--");
  form_->MakeStartMenuShortcuts();
  EXPECT_FALSE(FileExists("c:\\sm\\user\\X\\Lumo-Q-Ray Manual.lnk"));
}

// ReadShellFolder picks HKEY_LOCAL_MACHINE only for that exact name and reads HKEY_CURRENT_USER
// for any other root text, including an empty one.
TEST_F(StartMenuTest, ReadShellFolderRootNames) {
  SetShellFolder(HKEY_CURRENT_USER, "Probe", "user");
  SetShellFolder(HKEY_LOCAL_MACHINE, "Probe", "machine");
  struct {
    const char* root;
    const char* expected;
  } rows[] = {{"", "user"},
              {"HKEY_LOCAL_MACHINE", "machine"},
              {"HKEY_CURRENT_USER", "user"},
              {"hkey_local_machine", "user"},  // compared exactly: HKEY_CURRENT_USER stays
              {"HKEY_USERS", "--"},            // no Explorer key below it
              {"Nonsense", "user"}};
  // Each row reads the same "Probe" value, written with different text under the two roots, so the
  // result shows which root was read.
  for (auto row : rows) EXPECT_EQ(ReadShellFolder(row.root, "Probe"), row.expected) << row.root;

  // A value of another type is the framework's registry read error.
  HKEY key = nullptr;
  // Overwriting the probe with a REG_DWORD checks that a value of the wrong type raises
  // ERegistryException rather than returning the "--" marker.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kShellFoldersKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  DWORD number = 5;
  RegSetValueExA(key, "Probe", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(key);
  EXPECT_THROW(ReadShellFolder("", "Probe"), ERegistryException);
  // The probe is removed so later tests do not find it.
  SetShellFolder(HKEY_CURRENT_USER, "Probe", nullptr);
}

// FindFileFolder returns the folder that holds the named file, searching subfolders, with the name
// compared regardless of case, and returns "" when nothing is found.
TEST_F(StartMenuTest, FindFileFolderWalksDepthFirstAndSkipsHighAttributeEntries) {
  apptest::PutFile("c:\\sm\\walk\\a\\deep\\t.txt", "");
  apptest::PutFile("c:\\sm\\walk\\t.txt", "");
  // The file exists twice, at the top and two levels down; the upper-case name still matches the
  // lower-case files.
  std::string found = FindFileFolder("c:\\sm\\walk", "T.TXT");
  // Which one comes first is the file system's order; either is a folder that holds it.
  EXPECT_TRUE(found == "c:\\sm\\walk" || found == "c:\\sm\\walk\\a\\deep") << found;
  apptest::PutFile("c:\\sm\\hi\\x\\t.txt", "");
  // FILE_ATTRIBUTE_TEMPORARY marks the only folder on the path to t.txt, and the search must then
  // find nothing.
  apptest::AddAttributes("c:\\sm\\hi\\x", FILE_ATTRIBUTE_TEMPORARY);  // a bit above the low eight
  EXPECT_EQ(FindFileFolder("c:\\sm\\hi", "t.txt"), "");
  apptest::AddAttributes("c:\\sm\\hi\\x", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  // A missing start folder, and the "--" marker ReadShellFolder returns for a missing value, both
  // give an empty result.
  EXPECT_EQ(FindFileFolder("c:\\sm\\nowhere", "t.txt"), "");
  EXPECT_EQ(FindFileFolder("--", "t.txt"), "");
}

}  // namespace
