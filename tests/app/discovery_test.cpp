// Discovery and validation in-process over a private prefix: candidate order, pre-order walk,
// stop rules, the attribute mask, and LocateExe's direct and one-level checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "F_update.h"
#include "app_fixture.h"
#include "application.h"
#include "discovery.h"
#include "pathutils.h"

namespace {

// Sums written by Make: kKnown 0x15E1 (updatable in the release table), kCurrent 0x0D02 (current),
// kUnknown 0x1234, which the rows treat as an unknown release.
enum Kind { kKnown, kCurrent, kUnknown, kFolder, kLinkToKnown };

struct Entry {
  const char* path;  // Windows path
  Kind kind;
  DWORD attributes;  // added after creation
};

// Making a file also makes its folders, and a later folder entry then only adds attributes. Rows
// therefore list a file before the entry that marks its folder.
void Make(const Entry& e) {
  switch (e.kind) {
    case kKnown: apptest::PutFile(e.path, apptest::BytesWithSum(0x15E1)); break;
    case kCurrent: apptest::PutFile(e.path, apptest::BytesWithSum(0x0D02)); break;
    case kUnknown: apptest::PutFile(e.path, apptest::BytesWithSum(0x1234)); break;
    case kFolder: apptest::MakeFolders(e.path); break;
    case kLinkToKnown: {
      // A symbolic link to a folder that holds a known executable: a reparse point to discovery.
      apptest::PutFile("c:\\linktarget\\LQRay.exe", apptest::BytesWithSum(0x15E1));
      std::string link = e.path;
      apptest::MakeFolders(link.substr(0, link.rfind('\\')));
      std::filesystem::path drive = apptest::PrefixEnvironment::DriveC();
      std::string rel = std::string(e.path).substr(3);
      for (char& c : rel)
        if (c == '\\') c = '/';
      std::filesystem::create_directory_symlink(drive / "linktarget", drive / rel);
      break;
    }
  }
  // Attributes are added to what the platform set at creation.
  if (e.attributes) apptest::AddAttributes(e.path, e.attributes);
}

class DiscoveryTest : public ::testing::Test {
 protected:
  // Removes the trees any test makes, val included, then installs a fresh TApplication as the
  // global with a new form; TearDown deletes it and restores the previous global.
  void SetUp() override {
    std::error_code ignored;
    for (const char* root : {"Program Files", "Program Files (x86)", "Norvane", "Tessaron", "val", "linktarget"})
      std::filesystem::remove_all(apptest::PrefixEnvironment::DriveC() / root, ignored);
    saved_ = Application;
    app_ = new TApplication(nullptr);
    Application = app_;
    Application->CreateForm(form_);
  }
  void TearDown() override {
    delete app_;
    Application = saved_;
  }
  TForm1* form_ = nullptr;
  TApplication* app_ = nullptr;
  TApplication* saved_ = nullptr;
};

// Each row builds its entries on empty roots and runs FindInstallation, then checks the stored
// path and Edit1's text. Expected paths spell the candidate's part as the candidate has it
// (Program files), whatever the disk's case. With no hit the result is c:\NORVANE\LQRay3.0.
TEST_F(DiscoveryTest, CandidateOrderWalkAndAttributeMask) {
  struct Row {
    const char* what;
    std::vector<Entry> entries;
    const char* found;
  } rows[] = {
      {"name in another case below candidate 1; the candidate's own spelling",
       {{"c:\\Program Files\\Norvane\\LQRay3.0\\lqray.EXE", kKnown, 0}},
       "c:\\Program files\\Norvane\\LQRay3.0"},
      {"an unknown release is passed over; a known one later in the tree wins",
       {{"c:\\Program Files\\Norvane\\A\\LQRay.exe", kUnknown, 0},
        {"c:\\Program Files\\Norvane\\B\\LQRay.exe", kKnown, 0}},
       "c:\\Program files\\Norvane\\B"},
      {"an unknown release under candidate 1, a known one under candidate 3",
       {{"c:\\Program Files\\Norvane\\A\\LQRay.exe", kUnknown, 0},
        {"c:\\Program Files\\Tessaron\\T\\LQRay.exe", kKnown, 0}},
       "c:\\Program files\\Tessaron\\T"},
      {"the current release is found like an older one",
       {{"c:\\Norvane\\Cur\\LQRay.exe", kCurrent, 0}},
       "c:\\Norvane\\Cur"},
      {"pre-order: a folder listed before the file is searched first",
       {{"c:\\Program Files\\Norvane\\LQRay.exe", kKnown, 0},
        {"c:\\Program Files\\Norvane\\A\\LQRay.exe", kKnown, 0}},
       "c:\\Program files\\Norvane\\A"},
      {"pre-order: the file listed before a folder wins",
       {{"c:\\Program Files\\Norvane\\LQRay.exe", kKnown, 0},
        {"c:\\Program Files\\Norvane\\Z\\LQRay.exe", kKnown, 0}},
       "c:\\Program files\\Norvane"},
      {"the first hit ends the search: candidate 2 before candidates 5 and 7",
       {{"c:\\Norvane\\P\\LQRay.exe", kKnown, 0},
        {"c:\\Program Files (x86)\\Norvane\\Q\\LQRay.exe", kKnown, 0},
        {"c:\\Program Files\\Aaa\\LQRay.exe", kKnown, 0}},
       "c:\\Program files (x86)\\Norvane\\Q"},
      {"a compressed folder is not entered",
       {{"c:\\Program Files\\Norvane\\Packed\\LQRay.exe", kKnown, 0},
        {"c:\\Program Files\\Norvane\\Packed", kFolder, FILE_ATTRIBUTE_COMPRESSED},
        {"c:\\Tessaron\\T\\LQRay.exe", kKnown, 0}},
       "c:\\Tessaron\\T"},
      {"a not-content-indexed executable is not examined",
       {{"c:\\Program Files\\Norvane\\N\\LQRay.exe", kKnown, FILE_ATTRIBUTE_NOT_CONTENT_INDEXED},
        {"c:\\Tessaron\\T\\LQRay.exe", kKnown, 0}},
       "c:\\Tessaron\\T"},
      {"a symbolic link (reparse point) is not followed",
       {{"c:\\Program Files\\Norvane\\Link", kLinkToKnown, 0}, {"c:\\Tessaron\\T\\LQRay.exe", kKnown, 0}},
       "c:\\Tessaron\\T"},
      {"hidden and system folders are entered",
       {{"c:\\Program Files\\Norvane\\H\\S\\LQRay.exe", kKnown, 0},
        {"c:\\Program Files\\Norvane\\H", kFolder, FILE_ATTRIBUTE_HIDDEN},
        {"c:\\Program Files\\Norvane\\H\\S", kFolder, FILE_ATTRIBUTE_SYSTEM}},
       "c:\\Program files\\Norvane\\H\\S"},
      {"a folder named LQRay.exe is no hit, but is searched",
       {{"c:\\Program Files\\Norvane\\LQRay.exe\\Inner\\LQRay.exe", kKnown, 0}},
       "c:\\Program files\\Norvane\\LQRay.exe\\Inner"},
      {"deep under candidate 7",
       {{"c:\\Program Files\\Other\\Deep\\Er\\LQRay.exe", kKnown, 0}},
       "c:\\Program files\\Other\\Deep\\Er"},
      {"an interrupted update's working and journal folders are not offered",
       {{"c:\\Program Files\\Norvane\\LQRay3.0\\LQRPack\\LQRay.exe", kCurrent, 0},
        {"c:\\Program Files\\Norvane\\LQRay3.0\\~LQRUpdate\\k1\\LQRay.exe", kKnown, 0},
        {"c:\\Program Files\\Norvane\\LQRay3.0\\LQRay.exe", kUnknown, 0},
        {"c:\\Tessaron\\T\\LQRay.exe", kKnown, 0}},
       "c:\\Tessaron\\T"},
      {"the installation beside them is found",
       {{"c:\\Program Files\\Norvane\\LQRay3.0\\LQRPack\\LQRay.exe", kCurrent, 0},
        {"c:\\Program Files\\Norvane\\LQRay3.0\\~LQRUpdate", kFolder, 0},
        {"c:\\Program Files\\Norvane\\LQRay3.0\\LQRay.exe", kKnown, 0}},
       "c:\\Program files\\Norvane\\LQRay3.0"},
      {"a LQRPack folder without an interrupted update is searched like any other",
       {{"c:\\Program Files\\Norvane\\Kit\\LQRPack\\LQRay.exe", kCurrent, 0}},
       "c:\\Program files\\Norvane\\Kit\\LQRPack"},
      {"nothing anywhere: the default folder of Vista and later", {}, "c:\\NORVANE\\LQRay3.0"},
      {"only unknown releases: the default folder",
       {{"c:\\Program Files\\Norvane\\LQRay.exe", kUnknown, 0}, {"c:\\Tessaron\\LQRay.exe", kUnknown, 0}},
       "c:\\NORVANE\\LQRay3.0"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE("row " + std::to_string(i) + ": " + rows[i].what);
    std::error_code ignored;
    // Only the discovery roots are cleared, so a row never sees another row's entries.
    for (const char* root : {"Program Files", "Program Files (x86)", "Norvane", "Tessaron", "linktarget"})
      std::filesystem::remove_all(apptest::PrefixEnvironment::DriveC() / root, ignored);
    for (const Entry& e : rows[i].entries) Make(e);
    form_->FindInstallation();
    EXPECT_EQ(form_->FFoundPath, rows[i].found);
    EXPECT_EQ(form_->Edit1->Text(), rows[i].found);
  }
}

// Rows add entries under distinct folders of c:\val and nothing is removed between them, so each
// row's folder holds only its own entries. LocateExe returns the path it found, spelled with the
// given name, or an empty string.
TEST_F(DiscoveryTest, LocateExeAndValidation) {
  struct Row {
    const char* what;
    std::vector<Entry> entries;
    const char* folder;  // the text of Edit1
    const char* located;
  } rows[] = {
      {"directly in the folder", {{"c:\\val\\a\\LQRay.exe", kKnown, 0}}, "c:\\val\\a", "c:\\val\\a\\LQRay.exe"},
      {"any release counts, in any case", {{"c:\\val\\b\\lqray.exe", kUnknown, 0}}, "c:\\val\\b",
       "c:\\val\\b\\LQRay.exe"},
      {"in an immediate subfolder", {{"c:\\val\\c\\Sub\\LQRay.exe", kKnown, 0}}, "c:\\val\\c",
       "c:\\val\\c\\Sub\\LQRay.exe"},
      {"two levels down is not found", {{"c:\\val\\d\\x\\y\\LQRay.exe", kKnown, 0}}, "c:\\val\\d", ""},
      {"two subfolders: the first listed wins",
       {{"c:\\val\\e\\B\\LQRay.exe", kKnown, 0}, {"c:\\val\\e\\a\\LQRay.exe", kKnown, 0}}, "c:\\val\\e",
       "c:\\val\\e\\a\\LQRay.exe"},
      {"a folder named LQRay.exe is no hit", {{"c:\\val\\f\\LQRay.exe", kFolder, 0}}, "c:\\val\\f", ""},
      {"a hidden subfolder is not looked into",
       {{"c:\\val\\g\\H\\LQRay.exe", kKnown, 0}, {"c:\\val\\g\\H", kFolder, FILE_ATTRIBUTE_HIDDEN}}, "c:\\val\\g",
       ""},
      {"a system subfolder is not looked into",
       {{"c:\\val\\h\\S\\LQRay.exe", kKnown, 0}, {"c:\\val\\h\\S", kFolder, FILE_ATTRIBUTE_SYSTEM}}, "c:\\val\\h",
       ""},
      {"a trailing backslash is not doubled", {{"c:\\val\\i\\LQRay.exe", kKnown, 0}}, "c:\\val\\i\\",
       "c:\\val\\i\\LQRay.exe"},
      {"the folder text is used as typed", {{"c:\\val\\j\\LQRay.exe", kKnown, 0}}, "C:/val/J",
       "C:/val/J\\LQRay.exe"},
      {"a missing folder", {}, "c:\\val\\none", ""},
      {"an empty text names no folder", {{"c:\\LQRay3.0\\LQRay.exe", kKnown, 0}}, "", ""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE("row " + std::to_string(i) + ": " + rows[i].what);
    for (const Entry& e : rows[i].entries) Make(e);
    EXPECT_EQ(LocateExe(rows[i].folder, "LQRay.exe"), rows[i].located);

    // Presets that only a successful validation overwrites. Validation succeeds exactly when
    // LocateExe finds a path. The install path is then that file's folder with a trailing
    // backslash, and the exe name is LQRay.exe even when the disk spells it lqray.exe.
    form_->FInstallPath = "unchanged";
    form_->FExeName = "unchanged";
    form_->Edit1->SetText(rows[i].folder);
    bool valid = form_->ValidateInstallPath();
    EXPECT_EQ(valid, *rows[i].located != 0);
    EXPECT_EQ(form_->FInstallPath, valid ? ExtractFilePath(rows[i].located) : "unchanged");
    EXPECT_EQ(form_->FExeName, valid ? "LQRay.exe" : "unchanged");
  }
  // The empty-text row made c:\LQRay3.0, outside the roots SetUp removes, so it is deleted here.
  std::error_code ignored;
  std::filesystem::remove_all(apptest::PrefixEnvironment::DriveC() / "LQRay3.0", ignored);
}

// The working folder of an interrupted update, typed or browsed to, stands for its installation
// (whose journal the Update then finishes); without a journal beside it, it is a folder as any.
TEST_F(DiscoveryTest, ValidationOfAnInterruptedUpdatesWorkingFolder) {
  // k holds an installation with an LQRPack folder beside it; m holds only an LQRPack, one level
  // below the folder that is typed.
  Make({"c:\\val\\k\\LQRay.exe", kKnown, 0});
  Make({"c:\\val\\k\\LQRPack\\LQRay.exe", kCurrent, 0});
  Make({"c:\\val\\m\\LQRPack\\LQRay.exe", kCurrent, 0});
  const struct {
    const char* folder;
    bool journal;
    const char* installPath;
  } rows[] = {
      {"c:\\val\\k\\LQRPack", true, "c:\\val\\k\\"},
      {"c:\\val\\k\\lqrpack\\", true, "c:\\val\\k\\"},
      {"c:\\val\\k\\LQRPack", false, "c:\\val\\k\\LQRPack\\"},
      {"c:\\val\\m", false, "c:\\val\\m\\LQRPack\\"},
  };
  // Each row removes k's journal folder and recreates it only when asked. With the journal, k's
  // LQRPack, in any case and with a trailing backslash, validates to k itself; without it, to the
  // LQRPack folder. m validates to its LQRPack through the one-level check.
  for (const auto& row : rows) {
    std::error_code ignored;
    std::filesystem::remove_all(apptest::PrefixEnvironment::DriveC() / "val" / "k" / "~LQRUpdate", ignored);
    if (row.journal) Make({"c:\\val\\k\\~LQRUpdate", kFolder, 0});
    form_->Edit1->SetText(row.folder);
    ASSERT_TRUE(form_->ValidateInstallPath()) << row.folder;
    EXPECT_EQ(form_->FInstallPath, row.installPath) << row.folder << (row.journal ? " with a journal" : "");
  }
}

}  // namespace
