// Default message handling, and the window procedures of the built-in controls.
#include <cstring>

#include "commctrl.h"
#include "user32_private.h"

namespace winapi::user32 {

LRESULT CALLBACK static_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(hwnd, msg, wp, lp); }

LRESULT CALLBACK edit_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // The default handler runs first, so the text is already stored when the parent gets EN_CHANGE.
  LRESULT r = DefWindowProcA(hwnd, msg, wp, lp);
  if (msg == WM_SETTEXT) {
    // The parent hears of every change, also of the program's own (as Windows edit controls do).
    Window* w = find_window(hwnd);
    if (w && w->parent)
      SendMessageA(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), EN_CHANGE),
                   reinterpret_cast<LPARAM>(hwnd));
  }
  return r;
}

LRESULT CALLBACK button_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == BM_CLICK) {
    Window* w = find_window(hwnd);
    // A disabled button (or one in a disabled window) cannot be clicked.
    if (!w || !w->enabled_flag()) return 0;
    // A button under a disabled parent ignores the click as well.
    if (w->parent && !IsWindowEnabled(w->parent)) return 0;
    if (w->parent)
      SendMessageA(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), BN_CLICKED),
                   reinterpret_cast<LPARAM>(hwnd));
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT CALLBACK progress_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = find_window(hwnd);
  if (!w) return 0;
  switch (msg) {
    case PBM_SETRANGE32: {
      // The old range comes back packed, with low and high each cut to 16 bits.
      LRESULT previous = MAKELONG(static_cast<WORD>(w->range_low), static_cast<WORD>(w->range_high));
      w->range_low = static_cast<int>(wp);
      w->range_high = static_cast<int>(lp);
      // The position is pulled into the new range, e.g. position 80 with a new range of 0..50
      // becomes 50.
      if (w->position < w->range_low) w->position = w->range_low;
      if (w->position > w->range_high) w->position = w->range_high;
      // Message-only windows never reach the display driver.
      if (!w->message_only) driver().set_position_value(*w);
      return previous;
    }
    case PBM_SETPOS: {
      LRESULT previous = w->position;
      int p = static_cast<int>(wp);
      // For example, with range 0..100 a position of 150 is stored as 100, and -5 as 0; the
      // previous position is returned.
      w->position = p < w->range_low ? w->range_low : (p > w->range_high ? w->range_high : p);
      if (!w->message_only) driver().set_position_value(*w);
      return previous;
    }
    case PBM_GETPOS: return w->position;
    default: return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

}  // namespace winapi::user32

using namespace winapi::user32;

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Window* w = checked_window(hWnd);
  if (!w) return 0;
  switch (Msg) {
    // The window name from CreateWindow becomes the window's text here.
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      if (cs && cs->lpszName) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_CLOSE:
      DestroyWindow(hWnd);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of the command are masked off before the SC_CLOSE test.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(hWnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_SETTEXT: {
      auto* text = reinterpret_cast<LPCSTR>(lParam);
      w->text = text ? text : "";
      if (!w->message_only) driver().set_text(*w);
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<LPSTR>(lParam);
      if (!buffer || wParam == 0) return 0;
      size_t n = w->text.size();
      // At most wParam - 1 characters are copied, plus a terminator: with wParam 4 and text
      // "Hello", the buffer holds "Hel" and 3 is returned.
      if (n > wParam - 1) n = wParam - 1;
      std::memcpy(buffer, w->text.data(), n);
      buffer[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      // The length excludes the terminator.
      return static_cast<LRESULT>(w->text.size());
    default:
      // Every other message is answered with 0.
      return 0;
  }
}

LRESULT WINAPI CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!lpPrevWndFunc) return 0;
  return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}
