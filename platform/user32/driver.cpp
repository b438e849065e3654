// Choosing the display driver, and the null driver that fills every slot a driver leaves empty.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lqrui.h"
#include "user32_private.h"

namespace winapi::user32 {
namespace {

void nop_window(Window&) {}
void nop_show(Window&, bool) {}
void nop() {}
// Nothing can ever arrive from a display that is not there: a waiting loop ends.
void null_wait() { PostQuitMessage(0); }
int null_message_box(HWND, LPCSTR, LPCSTR, UINT type) {
  // Nobody can answer: the default button of the box.
  switch (type & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDYES;
    default: return IDOK;
  }
}
// -1 reports that no password was entered.
int null_prompt(HWND, LPCSTR, LPCSTR, LPSTR, int) { return -1; }
void null_browse_build(browse::Dialog&) {}
bool null_browse_run(browse::Dialog&) { return false; }
// A fixed 1024 by 768 area, so centring code still has numbers to work with.
void null_work_area(RECT& r) { r = RECT{0, 0, 1024, 768}; }

Driver choose() {
  // LQR_UI picks the driver. An empty value counts as unset, and then DISPLAY decides: set and
  // non-empty means fltk, otherwise headless.
  const char* ui = std::getenv("LQR_UI");
  std::string wanted = ui && *ui ? ui : "";
  if (wanted.empty()) {
    const char* display = std::getenv("DISPLAY");
    wanted = display && *display ? "fltk" : "headless";
  }
  Driver d;
  if (wanted == "headless") {
    d = make_headless_driver();
  } else if (wanted == "fltk") {
    d = make_fltk_driver();
  } else if (wanted == "null") {
    // The null driver fills no slot itself; fill_null_slots supplies every one below.
    d.name = "null";
  } else {
    std::fprintf(stderr, "LQR_UI=%s: unknown display driver (fltk, headless, null); using headless\n",
                 wanted.c_str());
    d = make_headless_driver();
  }
  // After this, every slot can be called without a null check.
  fill_null_slots(d);
  return d;
}

}  // namespace

void fill_null_slots(Driver& d) {
  if (!d.name) d.name = "null";
  if (!d.create_window) d.create_window = nop_window;
  if (!d.destroy_window) d.destroy_window = nop_window;
  if (!d.show_window) d.show_window = nop_show;
  if (!d.set_text) d.set_text = nop_window;
  if (!d.enable_window) d.enable_window = nop_show;
  if (!d.set_position) d.set_position = nop_window;
  if (!d.set_font) d.set_font = nop_window;
  if (!d.set_color) d.set_color = nop_window;
  if (!d.set_position_value) d.set_position_value = nop_window;
  if (!d.update_window) d.update_window = nop_window;
  if (!d.set_foreground) d.set_foreground = nop_window;
  if (!d.pump) d.pump = nop;
  if (!d.wait) d.wait = null_wait;
  if (!d.message_box) d.message_box = null_message_box;
  if (!d.prompt_password) d.prompt_password = null_prompt;
  if (!d.browse_build) d.browse_build = null_browse_build;
  if (!d.browse_run) d.browse_run = null_browse_run;
  if (!d.work_area) d.work_area = null_work_area;
}

const Driver& driver() {
  // Chosen on the first call and never freed, so the driver outlives static destructors.
  static const Driver* d = new Driver(choose());
  return *d;
}

}  // namespace winapi::user32

LPCSTR WINAPI LqrDriverName(void) { return winapi::user32::driver().name; }
