// The window table: every window is an HWND, from forms and controls to message-only windows.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "lqrui.h"
#include "user32_private.h"

namespace winapi::user32 {
namespace {

// The table owns every Window through its unique_ptr, keyed by HWND. top_level keeps the creation
// order that the map lacks. main is an optional override, read by main_window.
struct Table {
  std::unordered_map<HWND, std::unique_ptr<Window>> windows;
  std::vector<HWND> top_level;  // creation order
  // The first handle is 0x10010 and each later one adds 4, giving 0x10014, then 0x10018, and so
  // on.
  uintptr_t next_handle = 0x10010;
  HWND main = nullptr;
};

Table& table() {
  static auto* t = new Table();  // outlives every static destructor (forms may die late)
  return *t;
}

HWND new_handle() {
  // Handles are never reused, so a stale HWND stays invalid for the life of the process.
  auto& t = table();
  HWND h = reinterpret_cast<HWND>(t.next_handle);
  t.next_handle += 4;
  return h;
}

// Removes the first occurrence only. A handle that is not in the list is a no-op.
void remove_from(std::vector<HWND>& list, HWND h) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if (*it == h) {
      list.erase(it);
      return;
    }
}

}  // namespace

Window* find_window(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto& t = table();
  auto it = t.windows.find(hwnd);
  return it == t.windows.end() ? nullptr : it->second.get();
}

Window* checked_window(HWND hwnd) {
  Window* w = find_window(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

std::vector<HWND> top_level_windows() { return table().top_level; }

HWND main_window() {
  auto& t = table();
  // Falls back to the earliest top-level window still in the table, because destroyed windows
  // leave top_level.
  if (t.main && find_window(t.main)) return t.main;
  return t.top_level.empty() ? nullptr : t.top_level.front();
}

bool is_visible(HWND hwnd) {
  for (Window* w = find_window(hwnd); w; w = find_window(w->parent)) {
    // Every window up to the top level must carry WS_VISIBLE. A chain that reaches an unknown
    // parent gives false, and message-only windows are never visible.
    if (!w->visible_flag() || w->message_only) return false;
    if (!w->parent) return true;
  }
  return false;
}

bool can_user_act(HWND hwnd) {
  for (Window* w = find_window(hwnd); w; w = find_window(w->parent)) {
    if (!w->visible_flag() || !w->enabled_flag() || w->message_only) return false;
    if (!w->parent) return true;
  }
  return false;
}

void client_offset(const Window& w, int& dx, int& dy) {
  // WS_CAPTION is two style bits, so both must be set. A captioned top-level window gets dx 8 and
  // dy 31.
  if (w.top_level() && (w.style & WS_CAPTION) == WS_CAPTION) {
    dx = kFrame;
    dy = kFrame + kCaption;
  } else {
    dx = dy = 0;
  }
}

void client_size(const Window& w, int& cw, int& ch) {
  int dx, dy;
  client_offset(w, dx, dy);
  cw = w.w - 2 * dx;
  // Only a frame lies below the client area, with no caption. A captioned 640x480 window gives a
  // client of 624 by 441 (480-31-8). Results are clamped at 0.
  ch = w.h - dy - dx;
  if (cw < 0) cw = 0;
  if (ch < 0) ch = 0;
}

}  // namespace winapi::user32

using namespace winapi::user32;

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X,
                            int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam) {
  // Steps run in order: validate, insert into the table, link to the parent or top_level, create
  // the driver widget, send WM_NCCREATE and WM_CREATE, then show. The handle exists before any
  // message, so procedures can use it.
  const WindowClass* cls = find_class(lpClassName);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  // HWND_MESSAGE windows get no parent or owner, stay out of top_level, and never reach the
  // driver.
  bool message_only = hWndParent == HWND_MESSAGE;
  if (!message_only && hWndParent && !find_window(hWndParent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if ((dwStyle & WS_CHILD) && !hWndParent) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }

  auto w = std::make_unique<Window>();
  w->hwnd = new_handle();
  w->class_name = cls->name;
  w->kind = cls->kind;
  w->proc = cls->proc;
  // WS_VISIBLE is stripped so that the later ShowWindow sees a change, sends WM_SHOWWINDOW and
  // tells the driver.
  w->style = dwStyle & ~static_cast<DWORD>(WS_VISIBLE);  // shown below, after WM_CREATE
  w->ex_style = dwExStyle;
  w->message_only = message_only;
  // A window without WS_CHILD but with a parent is owned, not contained: it stays top-level.
  w->parent = (!message_only && (dwStyle & WS_CHILD)) ? hWndParent : nullptr;
  w->owner = (!message_only && !(dwStyle & WS_CHILD)) ? hWndParent : nullptr;
  // hMenu is only an id for child windows. A top-level window gets 0.
  w->id = (dwStyle & WS_CHILD) ? reinterpret_cast<LONG_PTR>(hMenu) : 0;
  w->instance = hInstance;
  // An X of CW_USEDEFAULT also discards Y. An nWidth of CW_USEDEFAULT gives 640x480 whatever
  // nHeight holds.
  w->x = X == CW_USEDEFAULT ? 0 : X;
  w->y = X == CW_USEDEFAULT ? 0 : Y;
  w->w = nWidth == CW_USEDEFAULT ? 640 : nWidth;
  w->h = nWidth == CW_USEDEFAULT ? 480 : nHeight;
  if (lpWindowName) w->text = lpWindowName;

  HWND hwnd = w->hwnd;
  auto& t = table();
  Window* raw = w.get();
  // w is empty after the move. raw stays valid because the map now owns the Window.
  t.windows.emplace(hwnd, std::move(w));
  if (raw->parent)
    find_window(raw->parent)->children.push_back(hwnd);
  else if (!message_only)
    t.top_level.push_back(hwnd);
  if (!message_only) driver().create_window(*raw);

  // The caller's original position and size go into the struct, not the substituted defaults.
  CREATESTRUCTA cs{lpParam, hInstance, hMenu, hWndParent, nHeight, nWidth, Y, X,
                   static_cast<LONG>(dwStyle), lpWindowName, lpClassName, dwExStyle};
  // WM_NCCREATE returning 0 or WM_CREATE returning -1 aborts creation. The procedure may already
  // have destroyed the window, hence the IsWindow check.
  if (!SendMessageA(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
      SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    SetLastError(ERROR_CANNOT_MAKE);
    return nullptr;
  }
  if ((dwStyle & WS_VISIBLE) && IsWindow(hwnd)) ShowWindow(hwnd, SW_SHOW);
  // A procedure that destroys the window while it is being shown makes the call return null.
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// Steps run in order: hide, WM_DESTROY, children, WM_NCDESTROY, the driver's destroy, unlinking,
// purging queued messages, and erasing the entry. w is looked up again after each callout in case
// its entry is gone.
BOOL WINAPI DestroyWindow(HWND hWnd) {
  Window* w = checked_window(hWnd);
  if (!w) return FALSE;
  // The destroying flag makes a nested call from a WM_DESTROY handler return TRUE without
  // repeating the sequence.
  if (w->destroying) return TRUE;  // already on its way out (WM_DESTROY handler calling again)
  w->destroying = true;
  if (w->visible_flag() && !w->message_only) {
    w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    driver().show_window(*w, false);
    w = find_window(hWnd);
    if (!w) return TRUE;
  }
  SendMessageA(hWnd, WM_DESTROY, 0, 0);
  // Children go after their parent has heard WM_DESTROY, last created first.
  for (;;) {
    w = find_window(hWnd);
    if (!w || w->children.empty()) break;
    HWND child = w->children.back();
    // A child that fails to be destroyed is dropped from the list, so the loop always ends.
    if (!DestroyWindow(child)) remove_from(w->children, child);
  }
  SendMessageA(hWnd, WM_NCDESTROY, 0, 0);
  w = find_window(hWnd);
  if (!w) return TRUE;
  if (!w->message_only) driver().destroy_window(*w);
  auto& t = table();
  if (Window* p = find_window(w->parent)) remove_from(p->children, hWnd);
  remove_from(t.top_level, hWnd);
  if (t.main == hWnd) t.main = nullptr;
  purge_messages(hWnd);
  // The Window is freed last. Handles are never reused, so this HWND stays invalid afterwards.
  t.windows.erase(hWnd);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd) { return find_window(hWnd) != nullptr; }

HWND WINAPI GetParent(HWND hWnd) {
  Window* w = checked_window(hWnd);
  if (!w) return nullptr;
  return w->parent;
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex) {
  Window* w = checked_window(hWnd);
  if (!w) return 0;
  switch (nIndex) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_USERDATA: return w->userdata;
    case GWLP_ID: return w->id;
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->ex_style);
    // Unknown indexes return 0 with ERROR_INVALID_INDEX.
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
  }
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  Window* w = checked_window(hWnd);
  if (!w) return 0;
  LONG_PTR old = 0;
  // A previous value of 0 is indistinguishable from failure unless the error is cleared.
  SetLastError(ERROR_SUCCESS);
  switch (nIndex) {
    case GWLP_WNDPROC:
      // A null procedure is refused, because SendMessageA calls proc without checking it.
      if (!dwNewLong) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(dwNewLong);
      return old;
    case GWLP_USERDATA: old = w->userdata; w->userdata = dwNewLong; return old;
    case GWLP_ID: old = w->id; w->id = dwNewLong; return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(dwNewLong);
      return old;
    case GWL_EXSTYLE: old = w->ex_style; w->ex_style = static_cast<DWORD>(dwNewLong); return old;
    case GWL_STYLE: {
      old = w->style;
      DWORD keep = WS_VISIBLE | WS_DISABLED | WS_CHILD;  // changed through their own calls
      // The kept bits ignore the new value. For example, passing a style without WS_VISIBLE does
      // not hide the window; only ShowWindow does.
      w->style = (w->style & keep) | (static_cast<DWORD>(dwNewLong) & ~keep);
      return old;
    }
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
  }
}

BOOL WINAPI LqrSetWindowName(HWND hWnd, LPCSTR lpszName) {
  Window* w = checked_window(hWnd);
  if (!w) return FALSE;
  w->name = lpszName ? lpszName : "";
  return TRUE;
}

BOOL WINAPI LqrSetMainWindow(HWND hWnd) {
  if (hWnd && !find_window(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // A null hWnd clears the override, and main_window falls back to the first top-level window.
  table().main = hWnd;
  return TRUE;
}

BOOL WINAPI LqrSetWindowFont(HWND hWnd, LPCSTR lpszFace, int nHeight, int nCharset) {
  Window* w = checked_window(hWnd);
  if (!w) return FALSE;
  w->font_face = lpszFace ? lpszFace : "";
  // Negative and positive heights are stored the same way: -12 and 12 both become 12.
  w->font_height = nHeight < 0 ? -nHeight : nHeight;
  w->font_charset = nCharset;
  if (!w->message_only) driver().set_font(*w);
  return TRUE;
}

BOOL WINAPI LqrSetWindowColor(HWND hWnd, DWORD crColor) {
  Window* w = checked_window(hWnd);
  if (!w) return FALSE;
  // 0xFFFFFFFF restores the system default colour.
  w->color = crColor;
  if (!w->message_only) driver().set_color(*w);
  return TRUE;
}
