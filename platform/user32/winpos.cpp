// Showing, enabling, text and geometry of windows.
#include <cstring>

#include "user32_private.h"

using namespace winapi::user32;

namespace {

// The window of a call that answers through a pointer: an unknown handle or a null pointer fails.
Window* checked_with_out(HWND hwnd, const void* out) {
  // An unknown handle sets ERROR_INVALID_WINDOW_HANDLE. A valid window with a null out pointer
  // sets ERROR_NOACCESS.
  Window* w = checked_window(hwnd);
  if (w && !out) {
    SetLastError(ERROR_NOACCESS);
    return nullptr;
  }
  return w;
}

// Screen position of a window's outer top-left corner.
void screen_origin(const Window& w, int& sx, int& sy) {
  // Each ancestor adds its position plus its client offset. For a child at (10,20) inside a
  // captioned top-level window at (100,50), the result is (118,101).
  sx = w.x;
  sy = w.y;
  for (Window* p = find_window(w.parent); p; p = find_window(p->parent)) {
    int dx, dy;
    client_offset(*p, dx, dy);
    sx += p->x + dx;
    sy += p->y + dy;
  }
}

}  // namespace

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
  Window* w = checked_window(hWnd);
  if (!w) return FALSE;
  bool was = w->visible_flag();
  // Every command other than SW_HIDE shows the window. The return value is the previous
  // visibility.
  bool show = nCmdShow != SW_HIDE;
  // No change, or a message-only window, returns without sending a message or calling the driver.
  if (was == show || w->message_only) return was ? TRUE : FALSE;
  SendMessageA(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  // WM_SHOWWINDOW goes out before the flag changes, and its handler may destroy the window.
  if (!(w = find_window(hWnd))) return was ? TRUE : FALSE;
  if (show)
    w->style |= WS_VISIBLE;
  else
    w->style &= ~static_cast<DWORD>(WS_VISIBLE);
  driver().show_window(*w, show);
  return was ? TRUE : FALSE;
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
  Window* w = checked_window(hWnd);
  if (!w) return FALSE;
  if (!w->message_only) driver().update_window(*w);
  return TRUE;
}

BOOL WINAPI IsWindowVisible(HWND hWnd) { return is_visible(hWnd) ? TRUE : FALSE; }

BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
  Window* w = checked_window(hWnd);
  if (!w) return FALSE;
  bool was_disabled = !w->enabled_flag();
  // Any nonzero bEnable counts as enabling. No change returns without telling the driver or
  // sending WM_ENABLE.
  if (was_disabled == !bEnable) return was_disabled ? TRUE : FALSE;
  if (bEnable)
    w->style &= ~static_cast<DWORD>(WS_DISABLED);
  else
    w->style |= WS_DISABLED;
  // The driver is updated before WM_ENABLE reaches the procedure.
  if (!w->message_only) driver().enable_window(*w, bEnable != FALSE);
  SendMessageA(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
  return was_disabled ? TRUE : FALSE;  // the previous state: nonzero when it was disabled
}

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
  Window* w = checked_window(hWnd);
  return w && w->enabled_flag() ? TRUE : FALSE;
}

BOOL WINAPI SetForegroundWindow(HWND hWnd) {
  Window* w = checked_window(hWnd);
  if (!w) return FALSE;
  if (!w->message_only) driver().set_foreground(*w);
  return TRUE;
}

BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString) {
  if (!checked_window(hWnd)) return FALSE;
  // The text goes through WM_SETTEXT, so a replaced procedure sees it. A null string becomes
  // empty.
  return SendMessageA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString ? lpString : "")) ? TRUE : FALSE;
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
  // The buffer is emptied even when the handle turns out to be invalid.
  if (lpString && nMaxCount > 0) lpString[0] = 0;
  if (!checked_window(hWnd)) return 0;
  if (!lpString || nMaxCount <= 0) return 0;
  return static_cast<int>(
      SendMessageA(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

int WINAPI GetWindowTextLengthA(HWND hWnd) {
  if (!checked_window(hWnd)) return 0;
  return static_cast<int>(SendMessageA(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
  Window* w = checked_with_out(hWnd, lpRect);
  if (!w) return FALSE;
  int sx, sy;
  screen_origin(*w, sx, sy);
  *lpRect = RECT{sx, sy, sx + w->w, sy + w->h};
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
  Window* w = checked_with_out(hWnd, lpRect);
  if (!w) return FALSE;
  int cw, ch;
  client_size(*w, cw, ch);
  *lpRect = RECT{0, 0, cw, ch};
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  Window* w = checked_with_out(hWnd, lpPoint);
  if (!w) return FALSE;
  int sx, sy, dx, dy;
  screen_origin(*w, sx, sy);
  client_offset(*w, dx, dy);
  // Adds the client origin's screen position to the caller's point in place.
  lpPoint->x += sx + dx;
  lpPoint->y += sy + dy;
  return TRUE;
}

// Z-order is ignored. Only fields that actually differ are stored, and the driver and messages
// follow only when something changed.
BOOL WINAPI SetWindowPos(HWND hWnd, HWND /*hWndInsertAfter*/, int X, int Y, int cx, int cy, UINT uFlags) {
  Window* w = checked_window(hWnd);
  if (!w) return FALSE;
  bool moved = false;
  if (!(uFlags & SWP_NOMOVE) && (w->x != X || w->y != Y)) {
    w->x = X;
    w->y = Y;
    moved = true;
  }
  if (!(uFlags & SWP_NOSIZE) && (w->w != cx || w->h != cy)) {
    w->w = cx < 0 ? 0 : cx;
    w->h = cy < 0 ? 0 : cy;
    moved = true;
  }
  if (moved && !w->message_only) driver().set_position(*w);
  if (moved) {
    // WM_MOVE carries the requested X and Y. WM_SIZE carries the client size re-read afterwards,
    // or 0,0 if WM_MOVE destroyed the window.
    SendMessageA(hWnd, WM_MOVE, 0, MAKELPARAM(X, Y));
    int cw = 0, ch = 0;
    if (Window* again = find_window(hWnd)) client_size(*again, cw, ch);
    SendMessageA(hWnd, WM_SIZE, 0, MAKELPARAM(cw, ch));
  }
  // Visibility changes go through ShowWindow after the geometry, so WM_SHOWWINDOW follows WM_MOVE
  // and WM_SIZE.
  if (uFlags & SWP_SHOWWINDOW) ShowWindow(hWnd, SW_SHOWNA);
  if (uFlags & SWP_HIDEWINDOW) ShowWindow(hWnd, SW_HIDE);
  return TRUE;
}

BOOL WINAPI SystemParametersInfoA(UINT uiAction, UINT /*uiParam*/, PVOID pvParam, UINT /*fWinIni*/) {
  // Only the work area is supported. Every other action fails with ERROR_INVALID_PARAMETER.
  if (uiAction != SPI_GETWORKAREA) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!pvParam) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  RECT r{};
  driver().work_area(r);
  *static_cast<RECT*>(pvParam) = r;
  return TRUE;
}
