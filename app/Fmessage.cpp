/*
 * Builds the small window shown while the installation is searched for: a Shift-JIS form with one
 * large label, whose close handler refuses every close request.
 */
#include "Fmessage.h"

TForm2* Form2 = nullptr;

namespace {
// "ＭＳ Ｐゴシック" in code page 932.
const char* const kFormFont = "\x82\x6C\x82\x72 \x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E";
}  // namespace

TForm2::TForm2(TComponent* AOwner) : TForm(AOwner) {
  SetName("Form2");
  SetBounds(308, 297, 450, 131);
  SetCaption("Lumo-Q-Ray Updater");
  SetColor(clBtnFace);
  Font()->SetName(kFormFont);
  Font()->SetHeight(-12);
  Font()->SetCharset(SHIFTJIS_CHARSET);

  Label2 = new TLabel(this);
  Label2->SetName("Label2");
  Label2->SetBounds(12, 32, 411, 27);
  Label2->SetCaption("Program is Searching Installed files...");
  Label2->Font()->SetName("Times New Roman");
  Label2->Font()->SetHeight(-27);

  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
}

// Setting caNone cancels the close. Form1's FormShow therefore takes the window off screen with
// Hide, and its later Close changes nothing.
void TForm2::FormClose(TObject* /*Sender*/, TCloseAction& Action) { Action = caNone; }
