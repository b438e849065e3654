// The Update button: validate the folder, finish an interrupted update of it, read the country
// code, identify the installed release by its checksum, then act on it.
#include "F_update.h"
#include "inifiles.h"
#include "pathutils.h"
#include "registry.h"
#include "updatejournal.h"
#include "versionid.h"

namespace {
// Given to both country-code reads; a result equal to it means "not found".
constexpr int32_t kCountryNotFound = 99999;
constexpr int32_t kDefaultCountry = 1;

// Keeps the buttons off while one update runs: validation and the extraction's progress
// window pump messages, so a second click (or Browse) could otherwise start in the middle of
// it. An error shown by the application object leaves the window usable again.
class ButtonsOff {
 public:
  explicit ButtonsOff(std::initializer_list<TButton*> buttons) : FButtons(buttons) {
    for (TButton* b : FButtons) b->SetEnabled(false);
  }
  ~ButtonsOff() {
    for (TButton* b : FButtons) b->SetEnabled(true);
  }

 private:
  std::vector<TButton*> FButtons;
};
}  // namespace

void TForm1::ReadCountryCode() {
  TIniFile winIni("WIN.INI");
  FCountryCode = winIni.ReadInteger("Intl", "iCountry", kCountryNotFound);
  if (FCountryCode == kCountryNotFound) {
    try {
      TRegIniFile reg("Control Panel");
      FCountryCode = reg.ReadInteger("International", "iCountry", kCountryNotFound);
    } catch (const ERegistryException&) {
      // A value of an unreadable type is no country code either.
      FCountryCode = kCountryNotFound;
    }
  }
  if (FCountryCode == kCountryNotFound) FCountryCode = kDefaultCountry;
}

void TForm1::ReadNorvaneOption() {
  FNorvaneOption = true;
  std::string systemIni = FInstallPath + "\\System.ini";
  if (!FileExists(systemIni)) return;
  FNorvaneOption = TIniFile(systemIni).ReadString("Option", "NORVANE", "") == "1";
}

void TForm1::RunFullUpdate() {
  ReadNorvaneOption();
  if (!ExtractAndReplaceFiles()) {
    Close();
    return;
  }
  // The Start-menu link to the manual, under the NORVANE option.
  if (FNorvaneOption) MakeStartMenuShortcuts();
  if (IsVistaOrLater()) UpdateVirtualStore();
  ShowUpdaterMessage("Update Completed.");
  Close();
}

void TForm1::UpdateSettingsOnly() {
  if (!IsVistaOrLater()) return;
  if (UpdateVirtualStore()) ShowUpdaterMessage("Inifile update completed.");
}

bool TForm1::RecoverInterruptedUpdate() {
  TUpdateJournal journal(FInstallPath);
  if (journal.Recover()) return true;
  ShowUpdaterMessage("Update Error.\r\nAn interrupted update of this installation could not be undone: \"" +
                     journal.FailedPath() + "\": " + journal.FailedReason());
  return false;
}

void TForm1::Button2Click(TObject* /*Sender*/) {
  ButtonsOff busy({Button1, Button2, Button3});
  if (!ValidateInstallPath()) return;
  // A run killed in the middle left its journal: the installation goes back to its state
  // before that run, and this one carries on from there.
  if (!RecoverInterruptedUpdate()) {
    Close();
    return;
  }
  ReadCountryCode();
  int32_t sum = FSums.Sum(FInstallPath + FExeName);
  ShowSumIfAsked(sum);
  switch (ClassifySum(sum)) {
    case vsUpdatable:
      RunFullUpdate();
      break;
    case vsCurrent:
      ShowUpdaterMessage("Lumo-Q-Ray V3.0 is already updated.");
      UpdateSettingsOnly();
      Close();
      break;
    case vsUnlisted:
      ShowUpdaterMessage("Lumo-Q-Ray V3.0 is not installed.");
      Close();
      break;
  }
}
