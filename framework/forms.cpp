/*
 * TForm is a top-level window that owns its controls and turns window messages into show, close
 * and command events. Every form window shares one static procedure, which finds the form through
 * the window's user data and forwards to WndProc; an exception from a handler is passed to the
 * application instead of escaping. Close asks OnClose for an action, and for the main form it ends
 * the application instead. caFree goes through Release, which posts CM_RELEASE so that the delete
 * happens only when that message comes back.
 */
#include "forms.h"

#include "application.h"
#include "lqrui.h"

namespace {
constexpr const char* kFormClass = "TForm";
// Posted to a form to free it after the handlers that asked for it have returned.
constexpr UINT CM_RELEASE = WM_USER + 0x2F00;
}  // namespace

const char* TForm::WindowClass() const {
  // The class is registered once per process, and a class that already exists counts as
  // registered.
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = FormWndProc;
    wc.lpszClassName = kFormClass;
    if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
      throw Exception("Cannot register the form window class (error " + std::to_string(GetLastError()) + ")");
    registered = true;
  }
  return kFormClass;
}

TForm::TForm(TComponent* AOwner) : TControl(AOwner) {
  FParent = nullptr;  // forms are top-level windows, whoever owns them
  FVisible = false;
  FWidth = 320;
  FHeight = 240;
  CreateHandle();
}

// The loop relies on each deleted component leaving the owner's list; otherwise ComponentCount
// would never drop.
TForm::~TForm() {
  // Children first, so that no control outlives its window's parent.
  while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
  DestroyHandle();
}

void TForm::SyncNames() {
  if (FHandle) LqrSetWindowName(FHandle, Name().c_str());
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* c = dynamic_cast<TControl*>(Components(i)); c && c->Handle())
      LqrSetWindowName(c->Handle(), c->Name().c_str());
}

void TForm::SetVisible(bool value) {
  // Returns early only when the flag and the real window state agree, so a window shown or hidden
  // behind the flag's back is still brought in line.
  if (value == FVisible && (!FHandle || (IsWindowVisible(FHandle) != FALSE) == value)) return;
  if (value) {
    SyncNames();
    DoShow();
  }
  TControl::SetVisible(value);
}

void TForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}

void TForm::Close() {
  // The action defaults to hide. caNone stops here. For the main form, any other action ends the
  // application.
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  switch (action) {
    case caHide: Hide(); break;
    case caMinimize: ShowWindow(FHandle, SW_MINIMIZE); break;
    case caFree: Release(); break;
    default: break;
  }
}

void TForm::Release() {
  if (FHandle) PostMessageA(FHandle, CM_RELEASE, 0, 0);
}

LRESULT CALLBACK TForm::FormWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Until the user data holds the form, messages get default handling.
  auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!form) return DefWindowProcA(hwnd, msg, wp, lp);
  // A failure in an event handler is shown to the user; the program goes on where it was.
  try {
    return form->WndProc(msg, wp, lp);
  } catch (...) {
    if (Application) Application->HandleException(form);
    return 0;
  }
}

LRESULT TForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      Close();
      return 0;
    case WM_COMMAND: {
      HWND from = reinterpret_cast<HWND>(lp);
      // A zero lParam gives no control. Only a control of this form whose window user data holds
      // it gets the notification code.
      auto* control = reinterpret_cast<TControl*>(from ? GetWindowLongPtrA(from, GWLP_USERDATA) : 0);
      if (control && control->Parent() == this) control->CommandNotify(HIWORD(wp));
      return 0;
    }
    case CM_RELEASE:
      if (Application && Application->MainForm() == this) return 0;  // the application frees it
      // Nothing after the delete touches the form's members.
      delete this;
      return 0;
    default:
      return DefWindowProcA(FHandle, msg, wp, lp);
  }
}
