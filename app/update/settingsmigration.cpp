// The version stamp and the NORVANE carry-over, for the installation's settings files and for
// the per-user copies the platform's file virtualization keeps under VirtualStore.
#include "settingsmigration.h"

#include <windows.h>

#include "F_update.h"
#include "inifiles.h"
#include "pathutils.h"
#include "updatefsops.h"

namespace {
// The integer reads' default; a stored 255 counts as absent too.
constexpr int32_t kNorvaneAbsent = 255;

// Tested in this order, each case-sensitively, as the folders are spelled by installers.
const char* const kProgramFilesForms[] = {"Program files", "Program Files", "Program files (x86)",
                                          "Program Files (x86)"};
}  // namespace

void StampSystemIni(const std::string& folder) {
  TIniFile systemIni(folder + "\\System.ini");
  TIniFile parentProductIni(folder + "\\..\\LQRay.ini");
  systemIni.WriteString("Option", "Version", VersionStamp);
  NoteFileChange();
  int32_t own = systemIni.ReadInteger("Option", "NORVANE", kNorvaneAbsent);
  int32_t inherited = parentProductIni.ReadInteger("Option", "NORVANE", kNorvaneAbsent);
  if (inherited != kNorvaneAbsent && own == kNorvaneAbsent) {
    systemIni.WriteInteger("Option", "NORVANE", inherited);
    NoteFileChange();
  }
}

void StampProductIni(const std::string& folder) {
  TIniFile productIni(folder + "\\LQRay.ini");
  productIni.WriteString("Option", "Version", VersionStamp);
  NoteFileChange();
}

bool TForm1::UpdateVirtualStore() {
  char name[256] = {};
  DWORD size = sizeof name;
  if (!GetUserNameA(name, &size)) name[0] = '\0';
  std::string root = std::string("c:\\users\\") + name + "\\AppData\\Local\\VirtualStore\\";

  bool underProgramFiles = false;
  for (const char* form : kProgramFilesForms)
    if (FInstallPath.find(form) != std::string::npos) underProgramFiles = true;
  if (!underProgramFiles) return false;

  // The installation path after its drive, without its trailing backslash: the drive letter
  // plays no part in where the per-user copies live.
  size_t colon = FInstallPath.find(':');
  size_t from = colon == std::string::npos ? 0 : colon + 1;
  size_t count = FInstallPath.size() > from ? FInstallPath.size() - from - 1 : 0;
  std::string perUser = root + FInstallPath.substr(from, count);

  if (FileExists(perUser + "\\System.ini")) StampSystemIni(perUser);
  if (FileExists(perUser + "\\LQRay.ini")) StampProductIni(perUser);
  if (FileExists(perUser + "\\Language.ini")) {
    DeleteFile(perUser + "\\Language.ini");
    NoteFileChange();
  }
  return true;
}
