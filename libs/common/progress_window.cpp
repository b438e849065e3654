#include "progress_window.h"

#include <algorithm>
#include <chrono>

#include "commctrl.h"
#include "lqrui.h"

namespace arcprogress {
namespace {

// Client area and controls, in pixels.
constexpr int kClientWidth = 380, kClientHeight = 118;
constexpr int kMargin = 12, kLineHeight = 16;
constexpr int kButtonWidth = 80, kButtonHeight = 24;
constexpr int kBarSteps = 1000;
// Captioned window: frame and caption around the client area.
constexpr int kFrame = 8, kCaption = 23;
constexpr uint64_t kPumpEveryMs = 20;

uint64_t now_ms() {
  using namespace std::chrono;
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool register_class(const char* name) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT { return DefWindowProcA(h, m, w, l); };
  wc.lpszClassName = name;
  return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND control(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, HWND parent, int id) {
  HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  // Entry names may be Japanese: a face that has the glyphs.
  if (c) LqrSetWindowFont(c, "MS UI Gothic", 12, SHIFTJIS_CHARSET);
  return c;
}

// Centred over the owner when it shows, else on the work area.
void centre(int width, int height, HWND owner, int& x, int& y) {
  RECT area{0, 0, 1024, 768};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  RECT over = area;
  if (IsWindowVisible(owner)) GetWindowRect(owner, &over);
  x = over.left + (over.right - over.left - width) / 2;
  y = over.top + (over.bottom - over.top - height) / 2;
  if (x + width > area.right) x = area.right - width;
  if (y + height > area.bottom) y = area.bottom - height;
  if (x < area.left) x = area.left;
  if (y < area.top) y = area.top;
}

}  // namespace

void ProgressWindow::open(HWND owner, const std::string& caption, const std::string& archive) {
  if (hwnd_ || !owner || !IsWindow(owner) || !register_class(class_name_)) return;
  int width = kClientWidth + 2 * kFrame, height = kClientHeight + kCaption + 2 * kFrame, x = 0, y = 0;
  centre(width, height, owner, x, y);
  HWND hwnd = CreateWindowExA(0, class_name_, caption.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y, width, height,
                              owner, nullptr, nullptr, nullptr);
  if (!hwnd) return;
  LqrSetWindowName(hwnd, "Progress");
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ProgressWindow::proc));
  int inner = kClientWidth - 2 * kMargin;
  control("STATIC", archive.c_str(), 0, kMargin, kMargin, inner, kLineHeight, hwnd, 0);
  entry_label_ = control("STATIC", "", 0, kMargin, kMargin + 22, inner, kLineHeight, hwnd, 0);
  bar_ = control(PROGRESS_CLASSA, "", 0, kMargin, kMargin + 46, inner, 18, hwnd, 0);
  HWND cancel = control("BUTTON", "Cancel", 0, (kClientWidth - kButtonWidth) / 2,
                        kClientHeight - kMargin - kButtonHeight + 4, kButtonWidth, kButtonHeight, hwnd, IDCANCEL);
  if (cancel) LqrSetWindowName(cancel, "Cancel");
  if (bar_) SendMessageA(bar_, PBM_SETRANGE32, 0, kBarSteps);
  hwnd_ = hwnd;
  owner_ = owner;
  // The owner waits for the library, as under a modal dialog.
  owner_disabled_ = !EnableWindow(owner, FALSE);
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
}

void ProgressWindow::entry(const std::string& name) {
  if (!entry_label_) return;
  SetWindowTextA(entry_label_, name.c_str());
  // Drawn now: the work on this entry may take long (a slow disk) before the next pump.
  UpdateWindow(hwnd_);
}

void ProgressWindow::fraction(uint64_t done, uint64_t total) {
  if (!bar_) return;
  int position = total ? int(std::min<uint64_t>(done, total) * kBarSteps / total) : kBarSteps;
  if (position == position_) return;
  position_ = position;
  SendMessageA(bar_, PBM_SETPOS, WPARAM(position), 0);
}

bool ProgressWindow::cancelled() {
  if (!hwnd_) return false;
  uint64_t now = now_ms();
  if (last_pump_ms_ == 0 || now - last_pump_ms_ >= kPumpEveryMs) {
    last_pump_ms_ = now ? now : 1;
    // Only this window's messages: the rest of the program waits for the library to return.
    MSG m;
    while (hwnd_ && PeekMessageA(&m, hwnd_, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    if (hwnd_) UpdateWindow(hwnd_);
  }
  return cancelled_;
}

void ProgressWindow::close() {
  if (!hwnd_) return;
  HWND hwnd = hwnd_;
  hwnd_ = entry_label_ = bar_ = nullptr;
  if (owner_disabled_ && IsWindow(owner_)) EnableWindow(owner_, TRUE);
  owner_disabled_ = false;
  ShowWindow(hwnd, SW_HIDE);
  DestroyWindow(hwnd);
}

LRESULT CALLBACK ProgressWindow::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<ProgressWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_COMMAND:
      if (self && LOWORD(wp) == IDCANCEL && HIWORD(wp) == BN_CLICKED) self->cancelled_ = true;
      return 0;
    case WM_CLOSE:
      // The close box stops the work like Cancel; the window goes when the library is done.
      if (self) self->cancelled_ = true;
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

}  // namespace arcprogress
