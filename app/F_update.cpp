#include "F_update.h"

#include <windows.h>

#include "Fmessage.h"
#include "application.h"
#include "pathutils.h"

TForm1* Form1 = nullptr;

namespace {
const char* const kMainCaption = "Lumo-Q-Ray Ver3.0 rev0.4 Updater";
}  // namespace

void ShowUpdaterMessage(const std::string& text) { Application->MessageBox(text, "Message", MB_OK); }

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
  SetName("Form1");
  SetBounds(307, 283, 452, 162);
  SetCaption(kMainCaption);
  SetColor(clBtnFace);
  Font()->SetName("Times New Roman");
  Font()->SetHeight(-12);
  Font()->SetCharset(SHIFTJIS_CHARSET);

  Label1 = new TLabel(this);
  Label1->SetName("Label1");
  Label1->SetBounds(8, 16, 78, 15);
  Label1->SetCaption("Update Path");
  Label1->Font()->SetName("Times New Roman");
  Label1->Font()->SetHeight(-15);

  Edit1 = new TEdit(this);
  Edit1->SetName("Edit1");
  Edit1->SetBounds(20, 32, 321, 23);
  Edit1->SetText("c:\\");
  Edit1->Font()->SetName("Times New Roman");
  Edit1->Font()->SetHeight(-15);

  Button1 = new TButton(this);
  Button1->SetName("Button1");
  Button1->SetBounds(348, 32, 75, 25);
  Button1->SetCaption("Browse");
  Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };

  Button2 = new TButton(this);
  Button2->SetName("Button2");
  Button2->SetBounds(248, 72, 75, 25);
  Button2->SetCaption("Update");
  Button2->OnClick = [this](TObject* Sender) { Button2Click(Sender); };

  Button3 = new TButton(this);
  Button3->SetName("Button3");
  Button3->SetBounds(348, 72, 75, 25);
  Button3->SetCaption("Cancel");
  Button3->OnClick = [this](TObject* Sender) { Button3Click(Sender); };

  // Applying the stored settings selects the Yz1 driver, which loads its library: without it
  // the window cannot be built.
  ArchiveFile1 = new TArchiveFile(this);
  ArchiveFile1->SetName("ArchiveFile1");
  TArchiveFileSettings stored;
  stored.FileName = "LQRPack.YZ1";
  stored.ArchiverType = atYz1;
  stored.OutputSize = 2000;
  ArchiveFile1->ReadSettings(stored);

  SCMake1 = new TSCMake(this);
  SCMake1->SetName("SCMake1");
  SHBrowseForFolderEx1 = new TSHBrowseForFolderEx(this);
  SHBrowseForFolderEx1->SetName("SHBrowseForFolderEx1");

  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
}

void TForm1::FormShow(TObject* /*Sender*/) {
  SetCaption(kMainCaption);
  char buffer[MAX_PATH];
  DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer);
  // A folder that did not fit stays unknown, so that closing tidies nothing rather than the
  // root of the drive.
  if (length > 0 && length < MAX_PATH) FWorkDir.assign(buffer, length);
  Form2->Show();
  Form2->Repaint();
  FindInstallation();
  Form2->Hide();
  Form2->Close();
}

void TForm1::FormClose(TObject* /*Sender*/, TCloseAction& /*Action*/) {
  if (FWorkDir.empty()) return;
  // The package and the stale manual go on every close; a Patchkit folder only when empty.
  DeleteFile(FWorkDir + "\\LQRPack.yz1");
  DeleteFile(FWorkDir + "\\LumoQRay-OM-J-101.pdf");
  RemoveDir(FWorkDir + "\\Patchkit");
}

// With the default settings the dialog opens on the drives folder and ignores the name.
void TForm1::Button1Click(TObject* /*Sender*/) {
  SHBrowseForFolderEx1->SetSelectFolderName(Edit1->Text());
  if (SHBrowseForFolderEx1->Execute()) Edit1->SetText(SHBrowseForFolderEx1->FolderPath());
}

void TForm1::Button3Click(TObject* /*Sender*/) { Close(); }
