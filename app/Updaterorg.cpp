// lqr-updater: brings an installed Lumo-Q-Ray 3.0 up to 3.0 rev 0.4. No command line is read.
#include <exception>

#include "F_update.h"
#include "Fmessage.h"
#include "application.h"

int main() {
  try {
    Application->Initialize();
    Application->SetTitle("Lumo-Q-Ray Update Program");
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Application->Run();
  } catch (const std::exception& E) {
    Application->ShowException(E);
  }
  return 0;
}
