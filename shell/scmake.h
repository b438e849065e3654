// TSCMake: writes a shell link (".lnk") from a handful of properties and reads one back into
// them, through the shell link object. Every outcome is an integer: 0 success, -1 a failed
// precondition, otherwise the shell's status.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "classes.h"

enum WNDSTATE : uint8_t { Normal = 0, Maximize = 1, Minimize = 2 };

// Stored settings as the owner's form holds them; each is applied when present, in this order.
struct TSCMakeSettings {
  std::optional<std::string> SCDir, SCName, LinkPath, WorkDir;
  std::optional<WNDSTATE> WndState;
  std::optional<uint16_t> SCKey;
  std::optional<std::string> IconPath;
  std::optional<int32_t> IconNo;
  std::optional<std::string> Argument;
};

class TSCMake : public TComponent {
 public:
  explicit TSCMake(TComponent* AOwner);
  ~TSCMake() override;

  // Plain properties: assigning them has no side effect.
  std::string SCDir;     // folder of the link file, without a trailing backslash
  std::string SCName;    // the link file's name without ".lnk"
  std::string LinkPath;  // the target
  std::string WorkDir;
  std::string IconPath;
  int32_t IconNo = 0;
  std::string Argument;

  // Show command: Maximize 3, Minimize 7, anything else 5; reads back Normal unless 3 or 7.
  WNDSTATE GetWndState() const;
  void SetWndState(WNDSTATE value);
  // Keyboard shortcut in the framework's encoding (key code, 0x2000 Shift, 0x4000 Ctrl,
  // 0x8000 Alt), kept as the shell's hot-key word.
  uint16_t GetSCKey() const;
  void SetSCKey(uint16_t value);

  int32_t ShowCmd() const { return FShowCmd; }
  uint16_t HotKey() const { return FHotKey; }

  void ReadSettings(const TSCMakeSettings& settings);

  // Saves SCDir + "\" + SCName + ".lnk" pointing at LinkPath.
  int32_t CreateLink();
  // Reads the link at path (extension ".lnk" exactly) into the properties; nothing changes on
  // failure.
  int32_t AnalizeLink(std::string path);

 private:
  int32_t FShowCmd = 0;
  uint16_t FHotKey = 0;
};
