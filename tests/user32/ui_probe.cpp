// A small program for the driver tests: two forms, edit boxes, buttons, message boxes, a failing
// handler, the password prompt and the folder browser, run through the real display drivers.
#include <string>

#include "application.h"
#include "lqrui.h"
#include "shlobj.h"

namespace {

// "テスト" and "検索中" in code page 932.
const char* const kJapaneseTest = "\x83\x65\x83\x58\x83\x67";
const char* const kJapaneseSearching = "\x8C\x9F\x8D\xF5\x92\x86";

// The searching form. The main form's OnShow shows it, pumps messages, then hides it. No close
// request can remove it.
class TProbeSearch : public TForm {
 public:
  explicit TProbeSearch(TComponent* AOwner) : TForm(AOwner) {
    SetName("Form2");
    SetBounds(308, 297, 450, 131);
    SetCaption(std::string("Probe ") + kJapaneseSearching);
    // The searching window's Japanese form font.
    Font()->SetName("\x82\x6C\x82\x72 \x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E");
    Font()->SetHeight(-12);
    Font()->SetCharset(SHIFTJIS_CHARSET);
    Label2 = new TLabel(this);
    Label2->SetName("Label2");
    Label2->SetBounds(12, 32, 411, 27);
    Label2->SetCaption("Program is Searching Installed files...");
    Label2->Font()->SetName("Times New Roman");
    Label2->Font()->SetHeight(-27);
    // Every request to close is refused; only the program hides it.
    OnClose = [](TObject*, TCloseAction& action) { action = caNone; };
  }
  TLabel* Label2;
};

// Set by Application->CreateForm in main; TProbeMain::FormShow calls through it.
TProbeSearch* Form2 = nullptr;

class TProbeMain : public TForm {
 public:
  explicit TProbeMain(TComponent* AOwner) : TForm(AOwner) {
    SetName("Form1");
    SetBounds(307, 283, 452, 162);
    SetCaption("initial caption");
    Font()->SetName("Times New Roman");
    Font()->SetHeight(-12);
    Font()->SetCharset(SHIFTJIS_CHARSET);
    Label1 = new TLabel(this);
    Label1->SetName("Label1");
    Label1->SetBounds(8, 16, 78, 15);
    Label1->SetCaption("Update Path");
    Edit1 = new TEdit(this);
    Edit1->SetName("Edit1");
    Edit1->SetBounds(20, 32, 321, 23);
    Edit1->SetText("c:\\");
    Edit2 = new TEdit(this);
    Edit2->SetName("Edit2");
    Edit2->SetBounds(20, 100, 100, 23);
    Edit2->SetText(std::string("say \"") + kJapaneseTest + "\"\r\nnext");
    // Three buttons per row: i % 3 picks x as 348, 248 or 148, and i / 3 picks y as 32 or 72.
    // Button1 sits at (348, 32) and Button4 at (348, 72).
    const char* captions[] = {"Message", "Fail", "Password", "Browse", "Cancel", "Disabled"};
    for (int i = 0; i < 6; ++i) {
      Buttons[i] = new TButton(this);
      Buttons[i]->SetName("Button" + std::to_string(i + 1));
      Buttons[i]->SetBounds(348 - 100 * (i % 3), 32 + 40 * (i / 3), 75, 25);
      Buttons[i]->SetCaption(captions[i]);
    }
    // Shows Edit1's text, which is how the headless tests observe what set and browse changed.
    Buttons[0]->OnClick = [this](TObject*) { Application->MessageBox(Edit1->Text(), "Message", MB_OK); };
    // A handler that always throws. The headless test expects the message as an error line and the
    // program to keep running.
    Buttons[1]->OnClick = [](TObject*) { throw Exception("Cannot open \"LQRPack.yz1\"\nsecond line"); };
    Buttons[2]->OnClick = [this](TObject*) {
      // An 8-byte buffer, so a longer password comes back cut to 7 characters. A negative count
      // means the prompt was cancelled.
      char answer[8];
      int n = LqrPromptPassword(Handle(), "Password", answer, sizeof answer);
      Application->MessageBox(n < 0 ? std::string("cancelled") : "answer " + std::string(answer), "Password", MB_OK);
    };
    Buttons[3]->OnClick = [this](TObject*) {
      char name[MAX_PATH];
      BROWSEINFOA info{};
      info.hwndOwner = Handle();
      info.pszDisplayName = name;
      info.lpszTitle = "Select";
      info.ulFlags = BIF_RETURNONLYFSDIRS;
      // Edit1 changes only when the dialog returns an item and that item converts to a path; a
      // cancel leaves it as it was.
      if (LPITEMIDLIST chosen = SHBrowseForFolderA(&info)) {
        char folder[MAX_PATH];
        if (SHGetPathFromIDListA(chosen, folder)) Edit1->SetText(folder);
        ILFree(chosen);
      }
    };
    // Closing the main form is what ends most headless runs.
    Buttons[4]->OnClick = [this](TObject*) { Close(); };
    // Button6 is disabled; the headless tests must never see its message.
    Buttons[5]->SetEnabled(false);
    Buttons[5]->OnClick = [](TObject*) { Application->MessageBox("must not happen", "Message", MB_OK); };
    OnShow = [this](TObject*) { FormShow(); };
    // LQR_PROBE_REFUSE_CLOSE: a main form that never lets itself be closed.
    char refuse[4];
    // Only whether the variable is present matters. A value too long for refuse still gives a
    // nonzero return, but an empty value gives 0.
    if (GetEnvironmentVariableA("LQR_PROBE_REFUSE_CLOSE", refuse, sizeof refuse))
      OnClose = [](TObject*, TCloseAction& action) { action = caNone; };
  }

  // Like the updater's start: the second form is on screen while the first one works and pumps.
  void FormShow() {
    // The caption is replaced here, so the first printed line of Form1 shows "Probe Main", not the
    // caption set in the constructor.
    SetCaption("Probe Main");
    Form2->Show();
    Form2->Repaint();
    // Pumps 50 times while Form2 should be on screen. If anything hid it meanwhile, the message
    // box adds a line the tests would catch.
    for (int i = 0; i < 50; ++i) Application->ProcessMessages();
    if (!Form2->Visible() || !IsWindowVisible(Form2->Handle()))
      Application->MessageBox("Form2 went away", "Message", MB_OK);
    Edit1->SetText("c:\\NORVANE\\LQRay3.0");
    Form2->Hide();
    // Form2's OnClose refuses, so this Close leaves it hidden but not closed.
    Form2->Close();
  }

  TLabel* Label1;
  TEdit* Edit1;
  TEdit* Edit2;
  TButton* Buttons[6];
};

TProbeMain* Form1 = nullptr;

}  // namespace

// Form1 is created before Form2. An exception escaping the run is passed to ShowException, and
// main returns 0 either way.
int main() {
  try {
    Application->Initialize();
    Application->SetTitle("Probe Program");
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Application->Run();
  } catch (const std::exception& e) {
    Application->ShowException(e);
  }
  return 0;
}
