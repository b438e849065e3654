// TForm1: the updater's main window. Showing it runs discovery behind the searching window;
// Update validates the folder and identifies the installed release; closing it tidies the
// folder the updater was started from.
#pragma once
#include <cstdint>
#include <string>

#include "archivefile.h"
#include "forms.h"

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* AOwner);

  TLabel* Label1;
  TEdit* Edit1;
  TButton* Button1;
  TButton* Button2;
  TButton* Button3;
  TArchiveFile* ArchiveFile1;

  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void Button2Click(TObject* Sender);
  void Button3Click(TObject* Sender);

  // Discovery (once, from FormShow) and validation (every Update).
  void FindInstallation();
  void SearchFolderTree(const std::string& folder, const std::string& name);
  bool ValidateInstallPath();

  // Shows the checksum when the DispSum file in the start folder asks for it.
  void ShowSumIfAsked(int32_t sum);
  void ReadCountryCode();

  std::string FInstallPath;  // ends in a backslash
  std::string FFoundPath;    // no trailing backslash; empty while nothing is found
  std::string FExeName;
  int32_t FCountryCode = 0;
  std::string FWorkDir;  // the current folder when the window was shown
  bool FNorvaneOption = false;
};

extern TForm1* Form1;

// Every message of the updater: caption "Message", one OK button, no icon.
void ShowUpdaterMessage(const std::string& text);
