// The full update's file work: the package beside the updater is extracted into the
// installation's working folder, the user's settings files are stamped there, and the listed
// files are replaced in a fixed order. Every change goes through the update journal, so a run
// that cannot finish, or is killed, leaves the installation as it was before it.
#include <exception>
#include <vector>

#include <windows.h>

#include "F_update.h"
#include "deletetree.h"
#include "filecopy.h"
#include "packagelayout.h"
#include "pathutils.h"
#include "settingsmigration.h"
#include "updatefsops.h"
#include "updatejournal.h"

namespace {
// A folder inside the working folder where LQRay.ini is stamped before it replaces the
// installed one; its name cannot be one the package uses for its files.
const char* const kStageFolderName = "~LQRStage";

std::string UpdaterFolder() {
  char path[MAX_PATH + 1] = {};
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return "";
  return ExtractFilePath(std::string(path, length));
}

void ShowUpdateFailure(const TUpdateJournal& journal, bool restored) {
  std::string text = "Update Error.\r\nCannot change \"" + journal.FailedPath() + "\": " + journal.FailedReason();
  text += restored ? "\r\nThe installation was left unchanged."
                   : "\r\nThe installation could not be restored completely; the next update will restore it.";
  ShowUpdaterMessage(text);
}
}  // namespace

std::vector<std::string> TForm1::NeededPackageFiles() const {
  std::vector<std::string> needed(std::begin(kReplacedFiles), std::end(kReplacedFiles));
  for (const char* readme : kReadmeFiles)
    if (FileExists(FInstallPath + readme)) needed.push_back(readme);
  // Without a System.ini of its own the installation starts from the package's.
  if (!FileExists(FInstallPath + "System.ini")) needed.push_back("System.ini");
  if (FNorvaneOption) {
    const char* manual = FCountryCode == kJapanCountryCode ? kJapaneseManual : kEnglishManual;
    if (!FileExists(FInstallPath + manual)) needed.push_back(manual);
  }
  return needed;
}

bool TForm1::ExtractAndReplaceFiles() {
  const std::string inst = FInstallPath;
  const std::string work = inst + kWorkFolderName;
  // The package that is looked for is the one extracted: beside the updater's own executable,
  // wherever the updater was started from.
  const std::string package = UpdaterFolder() + kPackageName;
  if (!FileExists(package)) {
    ShowUpdaterMessage("Extract Error.");
    return false;
  }

  TUpdateJournal journal(inst);
  auto failed = [&] {
    ShowUpdateFailure(journal, journal.Rollback());
    return false;
  };
  auto extractFailed = [&] {
    if (!journal.Rollback()) {
      ShowUpdateFailure(journal, false);
      return false;
    }
    ShowUpdaterMessage("Extract Error.");
    return false;
  };
  if (!journal.Begin()) return failed();

  try {
    // A working folder left by someone else would mix its files with the package's.
    if (FileExists(work) || DirectoryExists(work)) {
      if (!journal.Remove(kWorkFolderName)) return failed();
    }
    // Only the package's own folder is extracted: anything else would land in the
    // installation before the package is proven good.
    if (!journal.Extracting()) return failed();
    ArchiveFile1->SetFileName(package);
    ArchiveFile1->Options().UserOptions = kPackageUserOptions;
    std::string selection = std::string(kWorkFolderName) + "\\*";
    int result = ArchiveFile1->UnpackFiles(Handle(), nullptr, inst, {selection});
    NoteFileChange();
    // The library decodes every entry and checks its checksum: 0 means the whole package
    // was read with the right password and written.
    if (result != 0) return extractFailed();
    for (const std::string& name : NeededPackageFiles())
      if (!FileExists(work + "\\" + name)) return extractFailed();

    // The user's settings files win over the package's; both are stamped before they replace
    // the installed ones.
    if (FileExists(inst + "System.ini") && !CopyWholeFile(inst + "System.ini", work + "\\System.ini"))
      return journal.Fail(work + "\\System.ini", GetLastError()) || failed();
    StampSystemIni(work);
    std::string stage = work + "\\" + kStageFolderName;
    if (!MakeFolder(stage)) return journal.Fail(stage, GetLastError()) || failed();
    if (FileExists(inst + "LQRay.ini") && !CopyWholeFile(inst + "LQRay.ini", stage + "\\LQRay.ini"))
      return journal.Fail(stage + "\\LQRay.ini", GetLastError()) || failed();
    StampProductIni(stage);

    if (!journal.PlanInstall(work + "\\System.ini", "System.ini", false)) return failed();
    if (!journal.PlanInstall(stage + "\\LQRay.ini", "LQRay.ini", true)) return failed();
    for (const char* name : kDeletedFiles)
      if (FileExists(inst + name) && !journal.PlanRemove(name)) return failed();
    for (const char* name : kReplacedFiles)
      if (!journal.PlanInstall(work + "\\" + name, name, false)) return failed();
    for (const char* readme : kReadmeFiles)
      if (FileExists(inst + readme) && !journal.PlanInstall(work + "\\" + readme, readme, false)) return failed();
    if (FNorvaneOption) {
      if (DirectoryExists(inst + kOldHelpImages) && !journal.PlanRemove(kOldHelpImages)) return failed();
      if (FileExists(inst + kOldHelpPage) && !journal.PlanRemove(kOldHelpPage)) return failed();
      if (FileExists(inst + kOldManual) && !journal.PlanRemove(kOldManual)) return failed();
      const char* manual = FCountryCode == kJapanCountryCode ? kJapaneseManual : kEnglishManual;
      if (!FileExists(inst + manual) && !journal.PlanInstall(work + "\\" + manual, manual, false)) return failed();
    }
    if (!journal.Apply()) return failed();
    if (!journal.Commit()) return failed();
  } catch (...) {
    // The application object shows the error; the installation goes back as it was.
    journal.Rollback();
    throw;
  }
  return true;
}
