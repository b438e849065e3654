// The FLTK display driver: real windows at the program's pixel geometry, events posted to the
// message queue (handlers run from the program's own loop, never inside FLTK's callbacks).
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Progress.H>

#include <chrono>

#include "codepage.h"
#include "fltk_fonts.h"
#include "fltk_widgets.h"

namespace winapi::user32 {
namespace fltk {

std::string label_text(const std::string& ansi, bool literal_ampersands) {
  std::string utf8 = ansi_to_utf8(ansi);
  std::string out;
  for (char c : utf8) {
    out += c;
    if (c == '@' || (c == '&' && literal_ampersands)) out += c;
  }
  return out;
}

namespace {

void apply_font(Window& w);

constexpr int kLabelInset = 3;

HWND hwnd_of(Fl_Widget* w) { return static_cast<HWND>(w->user_data()); }

// The close box (and FLTK's Escape key, which Windows forms do not have) of a form.
void window_callback(Fl_Widget* widget, void*) {
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
  // A disabled form (one that waits for a library's progress window) cannot be closed.
  Window* w = find_window(hwnd_of(widget));
  if (w && !w->enabled_flag()) return;
  PostMessageA(hwnd_of(widget), WM_SYSCOMMAND, SC_CLOSE, 0);
}

void button_callback(Fl_Widget* widget, void*) { PostMessageA(hwnd_of(widget), BM_CLICK, 0, 0); }

void input_callback(Fl_Widget* widget, void*) {
  HWND hwnd = hwnd_of(widget);
  Window* w = find_window(hwnd);
  if (!w) return;
  // The table holds the text the program reads; the parent hears of the change from the queue.
  w->text = utf8_to_ansi(static_cast<Fl_Input*>(widget)->value());
  apply_font(*w);
  if (w->parent)
    PostMessageA(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), EN_CHANGE),
                 reinterpret_cast<LPARAM>(hwnd));
}

Fl_Widget* widget_of(const Window& w) { return static_cast<Fl_Widget*>(w.driver_data); }

// FLTK places widgets relative to their window; our children are relative to the parent's client.
void position_in_window(const Window& w, int& x, int& y) {
  x = w.x;
  y = w.y;
  for (Window* p = find_window(w.parent); p && !p->top_level(); p = find_window(p->parent)) {
    x += p->x;
    y += p->y;
  }
}

void place(Window& w) {
  Fl_Widget* widget = widget_of(w);
  if (!widget) return;
  if (w.top_level()) {
    int dx, dy, cw, ch;
    client_offset(w, dx, dy);
    client_size(w, cw, ch);
    widget->resize(w.x + dx, w.y + dy, cw > 0 ? cw : 1, ch > 0 ? ch : 1);
  } else {
    int x, y;
    position_in_window(w, x, y);
    // FLTK insets left-aligned labels by 3 pixels; Windows draws static text at the edge.
    int inset = w.kind == WinKind::Static ? kLabelInset : 0;
    widget->resize(x - inset, y, w.w + 2 * inset, w.h);
  }
  widget->redraw();
}

void apply_text(Window& w) {
  Fl_Widget* widget = widget_of(w);
  if (!widget || w.kind == WinKind::Browse) return;  // its text is the title inside it
  switch (w.kind) {
    case WinKind::Edit: static_cast<Fl_Input*>(widget)->value(ansi_to_utf8(w.text).c_str()); break;
    default:
      if (w.top_level())
        static_cast<Fl_Window*>(widget)->copy_label(ansi_to_utf8(w.text).c_str());
      else
        widget->copy_label(label_text(w.text).c_str());
  }
  apply_font(w);
  widget->redraw();
}

bool has_non_ascii(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

void apply_font(Window& w) {
  Fl_Widget* widget = widget_of(w);
  if (!widget || w.font_face.empty()) return;
  Fl_Font f = font_for(w.font_face, w.font_charset, has_non_ascii(w.text));
  int size = w.font_height > 0 ? w.font_height : 12;
  widget->labelfont(f);
  widget->labelsize(size);
  if (w.kind == WinKind::Edit) {
    static_cast<Fl_Input*>(widget)->textfont(f);
    static_cast<Fl_Input*>(widget)->textsize(size);
  }
  widget->redraw();
}

void apply_color(Window& w) {
  Fl_Widget* widget = widget_of(w);
  if (!widget || w.kind == WinKind::Edit) return;
  if (w.color == 0xFFFFFFFFu) {
    widget->color(FL_BACKGROUND_COLOR);
  } else {
    widget->color(fl_rgb_color(static_cast<uchar>(w.color & 0xFF), static_cast<uchar>((w.color >> 8) & 0xFF),
                               static_cast<uchar>((w.color >> 16) & 0xFF)));
  }
  widget->redraw();
}

void apply_position_value(Window& w) {
  auto* bar = w.kind == WinKind::Progress ? static_cast<Fl_Progress*>(widget_of(w)) : nullptr;
  if (!bar) return;
  bar->minimum(static_cast<float>(w.range_low));
  bar->maximum(static_cast<float>(w.range_high > w.range_low ? w.range_high : w.range_low + 1));
  bar->value(static_cast<float>(w.position));
}

void init_once() {
  static bool done = false;
  if (done) return;
  done = true;
  Fl::background(240, 240, 240);  // the button face of current Windows
  Fl::visible_focus(1);
}

void create_window(Window& w) {
  init_once();
  if (w.kind == WinKind::Browse) return;  // browse_build makes its window
  Fl_Widget* widget = nullptr;
  if (w.top_level()) {
    auto* win = new Fl_Double_Window(0, 0, 1, 1);
    win->end();
    win->callback(window_callback);
    // An owned window (a library's progress window) stays above the rest of the program.
    if (w.owner) win->set_non_modal();
    widget = win;
  } else {
    Window* parent = find_window(w.parent);
    auto* group = parent ? dynamic_cast<Fl_Group*>(widget_of(*parent)) : nullptr;
    if (!group) return;  // a child of something FLTK cannot hold: not drawn
    switch (w.kind) {
      case WinKind::Static: {
        auto* box = new Fl_Box(0, 0, 1, 1);
        box->box(FL_NO_BOX);
        // One line from the top-left corner, as a label without word wrap draws it.
        box->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_TOP);
        widget = box;
        break;
      }
      case WinKind::Edit: {
        auto* input = new Fl_Input(0, 0, 1, 1);
        input->when(FL_WHEN_CHANGED);
        input->callback(input_callback);
        widget = input;
        break;
      }
      case WinKind::Button: {
        auto* button = new Fl_Button(0, 0, 1, 1);
        button->callback(button_callback);
        widget = button;
        break;
      }
      case WinKind::Progress: {
        auto* bar = new Fl_Progress(0, 0, 1, 1);
        bar->box(FL_DOWN_BOX);
        bar->color(FL_WHITE);
        bar->selection_color(fl_rgb_color(6, 176, 37));  // the system's progress green
        widget = bar;
        break;
      }
      default: {
        auto* inner = new Fl_Group(0, 0, 1, 1);
        inner->end();
        widget = inner;
      }
    }
    group->add(widget);
    if (!w.visible_flag()) widget->hide();
  }
  widget->user_data(w.hwnd);
  w.driver_data = widget;
  place(w);
  apply_text(w);
  apply_position_value(w);
  if (!w.enabled_flag()) widget->deactivate();
}

void destroy_window(Window& w) {
  Fl_Widget* widget = widget_of(w);
  if (!widget) return;
  w.driver_data = nullptr;
  if (Fl_Group* parent = widget->parent()) parent->remove(widget);
  widget->hide();
  delete widget;
}

void show_window(Window& w, bool show) {
  Fl_Widget* widget = widget_of(w);
  if (!widget) return;
  if (show)
    widget->show();
  else
    widget->hide();
}

void enable_window(Window& w, bool enable) {
  Fl_Widget* widget = widget_of(w);
  if (!widget) return;
  if (enable)
    widget->activate();
  else
    widget->deactivate();
}

void update_window(Window& w) {
  Fl_Widget* widget = widget_of(w);
  if (!widget) return;
  Window* top = &w;
  while (top && !top->top_level()) top = find_window(top->parent);
  auto* win = top ? static_cast<Fl_Window*>(widget_of(*top)) : nullptr;
  widget->redraw();
  // A window shown a moment ago is drawn only once the display has mapped it.
  if (win && win->shown() && win->visible()) win->wait_for_expose();
  Fl::flush();
}

void set_foreground(Window& w) {
  if (Fl_Widget* widget = widget_of(w); widget && w.top_level() && widget->visible())
    static_cast<Fl_Window*>(widget)->show();  // raises an already shown window
}

void pump() {
  // Long walks pump after every entry; the display needs hearing only every few milliseconds.
  using clock = std::chrono::steady_clock;
  static clock::time_point last{};
  clock::time_point now = clock::now();
  if (now - last < std::chrono::milliseconds(5)) return;
  last = now;
  Fl::check();
}

void wait() { Fl::wait(); }

void work_area(RECT& r) {
  int x, y, width, height;
  Fl::screen_work_area(x, y, width, height);
  r = RECT{x, y, x + width, y + height};
}

}  // namespace
}  // namespace fltk

Driver make_fltk_driver() {
  Driver d;
  d.name = "fltk";
  d.create_window = fltk::create_window;
  d.destroy_window = fltk::destroy_window;
  d.show_window = fltk::show_window;
  d.set_text = fltk::apply_text;
  d.enable_window = fltk::enable_window;
  d.set_position = fltk::place;
  d.set_font = fltk::apply_font;
  d.set_color = fltk::apply_color;
  d.set_position_value = fltk::apply_position_value;
  d.update_window = fltk::update_window;
  d.set_foreground = fltk::set_foreground;
  d.pump = fltk::pump;
  d.wait = fltk::wait;
  d.message_box = fltk::message_box;
  d.prompt_password = fltk::prompt_password;
  d.browse_build = fltk::browse_build;
  d.browse_run = fltk::browse_run;
  d.work_area = fltk::work_area;
  return d;
}

}  // namespace winapi::user32
