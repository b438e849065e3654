// Forms: top-level windows holding controls, with show and close events and close actions.
#pragma once
#include <functional>
#include <string>

#include "controls.h"

// What closing a form does: nothing, hide it, free it, or minimise it.
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

class TForm : public TControl {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  std::string Caption() const { return GetTextBuf(); }
  void SetCaption(const std::string& value) { SetTextBuf(value); }

  // Showing runs OnShow first, so the window appears as the handler left it.
  void SetVisible(bool value) override;
  // Asks OnClose what to do (hide by default). Closing the application's main form ends it.
  void Close();
  // Frees the form once the messages already queued have been handled.
  void Release();

  TNotifyEvent OnShow;
  TCloseEvent OnClose;

 protected:
  const char* WindowClass() const override;
  DWORD WindowStyle() const override { return WS_CAPTION | WS_SYSMENU; }
  virtual void DoShow();
  virtual void DoClose(TCloseAction& Action);

 private:
  static LRESULT CALLBACK FormWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
  void SyncNames();
};
