// TForm2: the small window on screen while the installation is searched for.
#pragma once
#include "forms.h"

class TForm2 : public TForm {
 public:
  explicit TForm2(TComponent* AOwner);

  TLabel* Label2;

  // Refuses every request to close: only the main window's FormShow takes it off the screen.
  void FormClose(TObject* Sender, TCloseAction& Action);
};

extern TForm2* Form2;
