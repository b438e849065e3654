// The checksum diagnostic: a DispSum file in the start folder with [settings] DispSUM=1 makes
// Update show the sum it computed, before anything else happens.
#include "F_update.h"
#include "inifiles.h"
#include "pathutils.h"
#include "strutils.h"

void TForm1::ShowSumIfAsked(int32_t sum) {
  std::string fileName = FWorkDir + "\\DispSum";
  if (!FileExists(fileName)) return;
  TIniFile ini(fileName);
  if (ini.ReadBool("settings", "DispSUM", false)) ShowUpdaterMessage("Sum=0x" + IntToHex(sum, 4));
}
