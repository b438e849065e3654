// The folder-browse dialog's window: what the program sends it (BFFM_* messages) goes to the
// dialog, and its life from hidden window to the driver's modal run.
#include "browse_dialog.h"

#include "lqrui.h"
#include "user32_private.h"

namespace winapi::user32 {
namespace {

constexpr UINT kSetStatusText = WM_USER + 100;
constexpr UINT kEnableOk = WM_USER + 101;
constexpr UINT kSetSelection = WM_USER + 102;
// Outer size: a title of two lines, a status line, a tree of about twelve rows, OK and Cancel.
constexpr int kWidth = 332;
constexpr int kHeight = 392;

browse::Dialog* dialog_of(HWND hwnd) {
  Window* w = find_window(hwnd);
  return w ? reinterpret_cast<browse::Dialog*>(w->userdata) : nullptr;
}

}  // namespace

LRESULT CALLBACK browse_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  browse::Dialog* d = dialog_of(hwnd);
  switch (msg) {
    case kSetStatusText:
      if (d) d->set_status_text(reinterpret_cast<const char*>(lp));
      return 0;
    case kEnableOk:
      if (d) d->enable_ok(lp != 0);
      return 0;
    case kSetSelection: return d && d->set_selection(wp != 0, lp) ? TRUE : FALSE;
    case WM_CLOSE: return 0;  // the driver's run hears of the close box itself
    default: return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

}  // namespace winapi::user32

namespace winapi::browse {

using namespace winapi::user32;

bool open_window(Dialog& dialog) {
  RECT area{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  int x = area.left + (area.right - area.left - kWidth) / 2;
  int y = area.top + (area.bottom - area.top - kHeight) / 2;
  HWND main = main_window();
  RECT r{};
  if (main && is_visible(main) && GetWindowRect(main, &r)) {
    x = r.left + (r.right - r.left - kWidth) / 2;
    y = r.top + (r.bottom - r.top - kHeight) / 2;
  }
  HWND owner = dialog.owner && find_window(dialog.owner) ? dialog.owner : nullptr;
  dialog.hwnd = CreateWindowExA(0, "LqrBrowseDialog", dialog.title.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y,
                                kWidth, kHeight, owner, nullptr, nullptr, nullptr);
  if (!dialog.hwnd) return false;
  Window* w = find_window(dialog.hwnd);
  w->userdata = reinterpret_cast<LONG_PTR>(&dialog);
  w->name = "Browse";
  driver().browse_build(dialog);
  return true;
}

bool run_window(Dialog& dialog) { return driver().browse_run(dialog); }

void close_window(Dialog& dialog) {
  if (!dialog.hwnd || !IsWindow(dialog.hwnd)) return;
  ShowWindow(dialog.hwnd, SW_HIDE);
  if (Window* w = find_window(dialog.hwnd)) w->userdata = 0;
  DestroyWindow(dialog.hwnd);
  dialog.hwnd = nullptr;
}

}  // namespace winapi::browse
