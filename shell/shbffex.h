// TSHBrowseForFolderEx: the shell's folder-browse dialog as a component, with a chosen root and
// initial selection (special folders or a named one), a title line, the dialog's options,
// placement on the screen, and an event that sets the status line and the OK button while the
// user moves the selection.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "classes.h"
#include "shlobj.h"

class TForm;

enum TShowStyle : uint8_t { ssNone, ssCenterScreen, ssClient };

enum TRootFolder : uint8_t {
  rfDesktop, rfManual, rfDrives, rfDesktopDir, rfFavorites, rfPrograms,
  rfRecent, rfSendTo, rfStartMenu, rfStartup, rfTemplates,
};

enum TSelectFolder : uint8_t {
  sfDesktop, sfManual, sfDrives, sfDesktopDir, sfFavorites, sfPrograms,
  sfRecent, sfSendTo, sfStartMenu, sfStartup, sfTemplates,
};

enum TSHBrowseOption : uint8_t {
  sboDontGoBelowDomain, sboReturnFSAncestors, sboReturnOnlyFSDirs, sboStatusTextAndShowPath, sboStatusText,
};

// A set of options in one byte, bit n for the option of value n.
class TSHBrowseOptions {
 public:
  TSHBrowseOptions() = default;
  TSHBrowseOptions(std::initializer_list<TSHBrowseOption> options) {
    for (TSHBrowseOption o : options) Include(o);
  }
  bool Contains(TSHBrowseOption o) const { return (FBits >> o) & 1u; }
  void Include(TSHBrowseOption o) { FBits = static_cast<uint8_t>(FBits | (1u << o)); }
  void Exclude(TSHBrowseOption o) { FBits = static_cast<uint8_t>(FBits & ~(1u << o)); }
  bool operator==(const TSHBrowseOptions&) const = default;

 private:
  uint8_t FBits = 0;
};

enum TOKButtonState : uint8_t { obsDefault, obsEnabled, obsDisabled };

// Sender, the dialog's window, the selected item's path (empty without one), the status text
// (in empty, out as the handler leaves it), the OK button (in obsDefault).
using TSHBrowseEvent = std::function<void(TObject* Sender, HWND Wnd, std::string Path, std::string& ShowText,
                                          TOKButtonState& OKButtonState)>;

class TSHBrowseForFolderEx : public TComponent {
 public:
  explicit TSHBrowseForFolderEx(TComponent* AOwner);
  ~TSHBrowseForFolderEx() override;

  // True when the user confirmed a folder; FolderPath and DisplayName then hold it.
  virtual bool Execute();
  // Calls OnSelectionChanged when one is assigned.
  virtual void SelectionChanged(HWND Wnd, const std::string& Path, std::string& ShowText,
                                TOKButtonState& OKButtonState);

  TShowStyle ShowStyle() const { return FShowStyle; }
  void SetShowStyle(TShowStyle Value);
  TSelectFolder SelectFolder() const { return FSelectFolder; }
  void SetSelectFolder(TSelectFolder Value);
  const std::string& SelectFolderName() const { return FSelectFolderName; }
  void SetSelectFolderName(const std::string& Value);
  TRootFolder RootFolder() const { return FRootFolder; }
  void SetRootFolder(TRootFolder Value);
  const std::string& RootFolderName() const { return FRootFolderName; }
  void SetRootFolderName(const std::string& Value);
  const std::string& FolderPath() const { return FFolderPath; }
  const std::string& DisplayName() const { return FDisplayName; }

  std::string Caption;
  TSHBrowseOptions Options{sboReturnOnlyFSDirs};
  TSHBrowseEvent OnSelectionChanged;

 private:
  LPITEMIDLIST GetRootFolder(IShellFolder* Desktop);
  LPITEMIDLIST GetSelectFolder(IShellFolder* Desktop);
  LPITEMIDLIST FolderIDList(IShellFolder* Desktop, bool Manual, const std::string& Name, int Csidl);
  static int CALLBACK BrowseCallback(HWND Wnd, UINT Msg, LPARAM Param, LPARAM Data);
  void CenterOnWorkArea(HWND Wnd);
  void MoveToOwnerClient(TForm* Form, HWND Wnd);

  TShowStyle FShowStyle = ssClient;
  LPITEMIDLIST SelectIDList = nullptr;
  bool StatusShowsPath = false;
  TSelectFolder FSelectFolder = sfDrives;
  std::string FSelectFolderName;
  std::string FFolderPath;
  std::string FRootFolderName;
  TRootFolder FRootFolder = rfDesktop;
  std::string FDisplayName;
};
