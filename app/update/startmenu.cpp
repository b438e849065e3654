#include "startmenu.h"

#include <utility>

#include <windows.h>

#include "F_update.h"
#include "application.h"
#include "filesearch.h"
#include "pathutils.h"
#include "registry.h"
#include "scmake.h"
#include "strutils.h"

namespace {

const char* const kExplorerKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
const char* const kShellFolders = "Shell Folders";
const char* const kMissing = "--";

const std::pair<const char*, HKEY> kRootNames[] = {
    {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},     {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},   {"HKEY_USERS", HKEY_USERS},
    {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}, {"HKEY_DYN_DATA", HKEY_DYN_DATA},
};

// Every attribute bit the walk asks for; entries with bits above these are passed over.
constexpr int32_t kAllLowAttributes = 0xFF;

const char* const kProductLink = "Lumo-Q-Ray Ver3.0.lnk";
const char* const kHelpLink = "\\Lumo-Q-Ray Help.lnk";
const int32_t kJapan = 81;
// "Lumo-Q-Ray 取扱説明書" in CP932.
const char* const kManualNameJa = "Lumo-Q-Ray \x8E\xE6\x88\xB5\x90\xE0\x96\xBE\x8F\x91";
const char* const kManualNameEn = "Lumo-Q-Ray Manual";
const char* const kManualJa = "\\LumoQRay(N)-OM-J-300.pdf";
const char* const kManualEn = "\\LumoQRay(N)-OM-E-301.pdf";

}  // namespace

std::string ReadShellFolder(const std::string& rootName, const std::string& valueName) {
  TRegIniFile reg(kExplorerKey);
  if (!rootName.empty()) {
    for (const auto& [name, key] : kRootNames) {
      if (rootName == name) {
        reg.SetRootKey(key);
        break;
      }
    }
    reg.OpenKey(kExplorerKey, false);
  }
  return reg.ReadString(kShellFolders, valueName, kMissing);
}

std::string FindFileFolder(const std::string& folder, const std::string& fileName) {
  TSearchRec entry;
  if (FindFirst(folder + "\\*.*", kAllLowAttributes, entry) != 0) return "";
  std::string result;
  do {
    if ((entry.Attr & ~kAllLowAttributes) == 0 && entry.Name != "." && entry.Name != "..") {
      if (entry.Attr & faDirectory) {
        result = FindFileFolder(folder + "\\" + entry.Name, fileName);
        if (!result.empty()) break;
      } else if (AnsiSameText(entry.Name, fileName)) {
        result = folder;
        break;
      }
    }
    // Keeps the window painted during a long walk of the Start menu.
    Application->ProcessMessages();
  } while (FindNext(entry) == 0);
  FindClose(entry);
  return result;
}

void TForm1::MakeStartMenuShortcuts() {
  std::string folder = FindFileFolder(ReadShellFolder("", "Programs"), kProductLink);
  if (folder.empty()) folder = FindFileFolder(ReadShellFolder("HKEY_LOCAL_MACHINE", "Common Programs"), kProductLink);
  if (folder.empty()) return;

  if (FileExists(folder + kHelpLink)) DeleteFile(folder + kHelpLink);
  bool japanese = FCountryCode == kJapan;
  // An existing manual shortcut is not deleted first: the save replaces it in one step, so a
  // save that fails leaves the old shortcut rather than none.
  SCMake1->LinkPath = FInstallPath + (japanese ? kManualJa : kManualEn);
  SCMake1->SCDir = folder;
  SCMake1->SCName = japanese ? kManualNameJa : kManualNameEn;
  SCMake1->CreateLink();
}
