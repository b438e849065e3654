/*
 * Makes hidden message-only windows whose messages go to a stored std::function. AllocateHWnd
 * creates the window with the default procedure, stores a heap copy of the method in the user
 * data, and only then switches the procedure to MethodWndProc. DeallocateHWnd undoes these steps
 * in reverse before destroying the window and freeing the method.
 */
#include "messagewindow.h"

#include <memory>
#include <string>

#include "sysutils.h"

namespace {

constexpr const char* kClassName = "TPUtilWindow";

LRESULT CALLBACK MethodWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* method = reinterpret_cast<TWndMethod*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!method || !*method) return DefWindowProcA(hwnd, msg, wp, lp);
  TMessage message{msg, wp, lp, 0};
  // Messages the method leaves alone keep the default answer; WM_DESTROY is ours to tidy.
  if (msg != WM_NCCREATE && msg != WM_CLOSE) message.Result = DefWindowProcA(hwnd, msg, wp, lp);
  // Copy: the method may deallocate its own window while it runs.
  TWndMethod keep = *method;
  keep(message);
  return message.Result;
}

void EnsureClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = kClassName;
  // A class that already exists counts as registered.
  if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw Exception("Cannot register the message window class (error " + std::to_string(GetLastError()) + ")");
  registered = true;
}

}  // namespace

HWND AllocateHWnd(TWndMethod Method) {
  EnsureClass();
  HWND hwnd = CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!hwnd) throw Exception("Cannot create a message window (error " + std::to_string(GetLastError()) + ")");
  auto* method = new TWndMethod(std::move(Method));
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(method));
  // Switched after the user data is set, so the first message MethodWndProc sees already finds the
  // method.
  SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MethodWndProc));
  return hwnd;
}

void DeallocateHWnd(HWND Wnd) {
  if (!IsWindow(Wnd)) return;
  // A window not running MethodWndProc was not made here, so its user data is left alone.
  if (GetWindowLongPtrA(Wnd, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&MethodWndProc)) return;
  std::unique_ptr<TWndMethod> method(reinterpret_cast<TWndMethod*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA)));
  SetWindowLongPtrA(Wnd, GWLP_USERDATA, 0);
  // Detached before DestroyWindow, so the destruction messages reach only the default procedure.
  // The unique_ptr frees the method when the function returns.
  SetWindowLongPtrA(Wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcA));
  DestroyWindow(Wnd);
}
