// TForm1: the updater's main window. Showing it runs discovery behind the searching window;
// Update validates the folder and identifies the installed release; closing it tidies the
// folder the updater was started from.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "archivefile.h"
#include "forms.h"
#include "scmake.h"
#include "shbffex.h"
#include "versionid.h"

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* AOwner);

  TLabel* Label1;
  TEdit* Edit1;
  TButton* Button1;
  TButton* Button2;
  TButton* Button3;
  TArchiveFile* ArchiveFile1;
  TSCMake* SCMake1;
  TSHBrowseForFolderEx* SHBrowseForFolderEx1;

  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);
  void Button3Click(TObject* Sender);

  // Discovery (once, from FormShow) and validation (every Update).
  void FindInstallation();
  void SearchFolderTree(const std::string& folder, const std::string& name);
  bool ValidateInstallPath();

  // Shows the checksum when the DispSum file in the start folder asks for it.
  void ShowSumIfAsked(int32_t sum);
  void ReadCountryCode();
  // After a full update with the NORVANE option: the manual's Start-menu shortcut.
  void MakeStartMenuShortcuts();

  // The update itself (Update on an installation the package updates, or one already current).
  void ReadNorvaneOption();
  void RunFullUpdate();
  void UpdateSettingsOnly();
  // Extracts the package and replaces the listed files; false after "Extract Error." or a
  // message saying why the installation was left unchanged.
  bool ExtractAndReplaceFiles();
  // Package files the replacement will copy, for this installation and these options.
  std::vector<std::string> NeededPackageFiles() const;
  // Stamps the per-user copies of the settings files; true when the installation lies under a
  // Program Files folder (the per-user folder was then looked at).
  bool UpdateVirtualStore();
  // Finishes an update of the installation that was interrupted; false (after a message) when
  // it could not be undone.
  bool RecoverInterruptedUpdate();

  std::string FInstallPath;  // ends in a backslash
  std::string FFoundPath;    // no trailing backslash; empty while nothing is found
  std::string FExeName;
  int32_t FCountryCode = 0;
  std::string FWorkDir;  // the current folder when the window was shown
  bool FNorvaneOption = false;
  // The last checksum taken, so that discovery's and the Update button's read the file once.
  TFileSumMemo FSums;
};

extern TForm1* Form1;

// Every message of the updater: caption "Message", one OK button, no icon.
void ShowUpdaterMessage(const std::string& text);
