// The Update button: validate the folder, read the country code, identify the installed
// release by its checksum, then act on it.
#include "F_update.h"
#include "inifiles.h"
#include "registry.h"
#include "versionid.h"

namespace {
// Given to both country-code reads; a result equal to it means "not found".
constexpr int32_t kCountryNotFound = 99999;
constexpr int32_t kDefaultCountry = 1;

// Keeps the buttons off while one update runs: validation pumps messages, so a second click
// (or Browse) could otherwise start in the middle of it.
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

void TForm1::Button2Click(TObject* /*Sender*/) {
  {
    ButtonsOff busy({Button1, Button2, Button3});
    if (!ValidateInstallPath()) return;
  }
  ReadCountryCode();
  int32_t sum = ComputeFileSum(FInstallPath + FExeName);
  ShowSumIfAsked(sum);
  switch (ClassifySum(sum)) {
    case vsUpdatable:
      Close();
      break;
    case vsCurrent:
      ShowUpdaterMessage("Lumo-Q-Ray V3.0 is already updated.");
      Close();
      break;
    case vsUnlisted:
      ShowUpdaterMessage("Lumo-Q-Ray V3.0 is not installed.");
      Close();
      break;
  }
}
