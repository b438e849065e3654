// user32's own state: the window table, the message queue and the display driver table.
// Only platform/user32 and its drivers include this.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "windows.h"

namespace winapi::browse {
class Dialog;
}

namespace winapi::user32 {

// What a window is to the driver: the built-in control classes get their own widgets.
enum class WinKind { Generic, Static, Edit, Button, Progress, Browse };

struct Window {
  HWND hwnd = nullptr;
  std::string class_name;
  WinKind kind = WinKind::Generic;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD ex_style = 0;
  HWND parent = nullptr;      // nullptr for top-level windows and message-only windows
  HWND owner = nullptr;       // a top-level window created with a parent window but not WS_CHILD
  bool message_only = false;  // created under HWND_MESSAGE: never shown, never drawn
  LONG_PTR id = 0;            // hMenu of a child window
  LONG_PTR userdata = 0;
  HINSTANCE instance = nullptr;
  // Top-level: screen coordinates of the outer frame. Child: relative to the parent's client area.
  int x = 0, y = 0, w = 0, h = 0;
  std::string text;  // ANSI code page
  std::string name;  // component name given by the framework (LqrSetWindowName)
  std::string font_face;
  int font_height = 0;
  int font_charset = 0;
  DWORD color = 0xFFFFFFFFu;  // 0x00BBGGRR, or 0xFFFFFFFF for the system default
  int range_low = 0, range_high = 100, position = 0;  // a progress bar's range and position
  std::vector<HWND> children;  // creation order
  bool destroying = false;
  void* driver_data = nullptr;

  bool visible_flag() const { return (style & WS_VISIBLE) != 0; }
  bool enabled_flag() const { return (style & WS_DISABLED) == 0; }
  bool top_level() const { return parent == nullptr && !message_only; }
};

// ---- window table (window.cpp)
Window* find_window(HWND hwnd);  // nullptr for unknown or destroyed handles
// As find_window, and an unknown handle sets ERROR_INVALID_WINDOW_HANDLE.
Window* checked_window(HWND hwnd);
std::vector<HWND> top_level_windows();  // creation order, message-only windows excluded
HWND main_window();  // set by LqrSetMainWindow, else the first top-level window still alive
// Visible and enabled, together with every ancestor: what a user can act on.
bool can_user_act(HWND hwnd);
bool is_visible(HWND hwnd);
// Frame and caption sizes of a captioned top-level window (Windows 10 metrics at 96 dpi).
constexpr int kFrame = 8;
constexpr int kCaption = 23;
// Client-area origin relative to the window's own outer rectangle, and client size.
void client_offset(const Window& w, int& dx, int& dy);
void client_size(const Window& w, int& cw, int& ch);

// Class, atom and font face names: equal when they differ only in the case of ASCII letters.
inline bool same_name_ignoring_case(std::string_view a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return i == a.size() && b[i] == 0;
}

// ---- classes and atoms (class.cpp, atom.cpp)
struct WindowClass {
  std::string name;
  WNDPROC proc = nullptr;
  WinKind kind = WinKind::Generic;
  ATOM atom = 0;
  HINSTANCE instance = nullptr;
};
const WindowClass* find_class(LPCSTR name_or_atom);
ATOM add_atom(const char* name);  // case-insensitive; same name -> same atom
const char* atom_name(ATOM atom);  // nullptr when unknown

// ---- built-in window procedures (defwnd.cpp)
LRESULT CALLBACK static_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK edit_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK button_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK progress_proc(HWND, UINT, WPARAM, LPARAM);
// The folder-browse dialog's window (browse_dialog.cpp).
LRESULT CALLBACK browse_proc(HWND, UINT, WPARAM, LPARAM);

// ---- message queue (message.cpp)
void purge_messages(HWND hwnd);
size_t queued_message_count();

// ---- the display driver
// user32 calls these; a driver fills the slots it implements and the null driver the rest.
struct Driver {
  const char* name = nullptr;
  void (*create_window)(Window& w) = nullptr;
  void (*destroy_window)(Window& w) = nullptr;       // before the entry leaves the table
  void (*show_window)(Window& w, bool show) = nullptr;  // after WS_VISIBLE changed
  void (*set_text)(Window& w) = nullptr;
  void (*enable_window)(Window& w, bool enable) = nullptr;
  void (*set_position)(Window& w) = nullptr;
  void (*set_font)(Window& w) = nullptr;
  void (*set_color)(Window& w) = nullptr;
  void (*set_position_value)(Window& w) = nullptr;  // a progress bar's range or position changed
  void (*update_window)(Window& w) = nullptr;  // paint now
  void (*set_foreground)(Window& w) = nullptr;
  // Takes in pending events without blocking (posting them to the queue).
  void (*pump)() = nullptr;
  // The program waits for the user: blocks until an event may have arrived.
  void (*wait)() = nullptr;
  int (*message_box)(HWND owner, LPCSTR text, LPCSTR caption, UINT type) = nullptr;
  // text: what the password is for, never null.
  int (*prompt_password)(HWND owner, LPCSTR caption, LPCSTR text, LPSTR buffer, int cch) = nullptr;
  // The folder-browse dialog: build its view on its (hidden) window, then run it until the user
  // confirms (true) or cancels (false).
  void (*browse_build)(browse::Dialog& dialog) = nullptr;
  bool (*browse_run)(browse::Dialog& dialog) = nullptr;
  void (*work_area)(RECT& r) = nullptr;
};

const Driver& driver();  // chosen on first use from LQR_UI / DISPLAY
void fill_null_slots(Driver& d);
Driver make_headless_driver();
Driver make_fltk_driver();

}  // namespace winapi::user32
