// The application object: title, forms (the first created is the main form), the message loop,
// message boxes, and showing the text of a failure to the user.
#pragma once
#include <exception>
#include <string>

#include "forms.h"

class TApplication : public TComponent {
 public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  void Initialize();
  // The application's own hidden top-level window (made on first use): the owner of modal
  // shell dialogs, disabled while they run.
  HWND Handle();
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& value) { FTitle = value; }

  // Creates a form owned by the application; the first one becomes the main form.
  template <class T>
  void CreateForm(T*& Reference) {
    Reference = new T(this);
    AddForm(Reference);
  }
  TForm* MainForm() const { return FMainForm; }

  // Shows the main form and handles messages until the application is terminated (closing the
  // main form does that).
  void Run();
  // Handles every message waiting in the queue, then returns.
  void ProcessMessages();
  // Ends Run once the current message has been handled.
  void Terminate();
  bool Terminated() const { return FTerminated; }

  // A modal message box owned by the main form.
  int MessageBox(const std::string& Text, const std::string& Caption, UINT Flags);
  // Shows the text of a failure in an error box captioned with the title.
  void ShowException(const std::exception& E);
  // Shows the exception being handled (call inside a catch block).
  void HandleException(TObject* Sender);

 private:
  void AddForm(TForm* form);
  bool HandleMessage(bool wait);

  std::string FTitle;
  TForm* FMainForm = nullptr;
  bool FTerminated = false;
  HWND FHandle = nullptr;
};

extern TApplication* Application;
