// The headless display driver: nothing is drawn; events are printed and the user's actions come
// from LQR_UI_SCRIPT (see docs/automation.md).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>

#include "../../user32_private.h"
#include "browse_dialog.h"
#include "headless_output.h"
#include "headless_script.h"

namespace winapi::user32 {
namespace headless {
namespace {

struct State {
  std::deque<Action> script;
  int idle_closes = 0;
};

State& state() {
  static auto* s = [] {
    auto* st = new State();
    const char* env = std::getenv("LQR_UI_SCRIPT");
    if (env) st->script = parse_script(env);
    return st;
  }();
  return *s;
}

std::string display_name(const Window& w) { return w.name.empty() ? w.class_name : w.name; }

// Depth-first in creation order, so that edit boxes print in the order the form made them.
void collect(HWND hwnd, std::vector<HWND>& out) {
  Window* w = find_window(hwnd);
  if (!w) return;
  out.push_back(hwnd);
  for (HWND child : w->children) collect(child, out);
}

std::vector<HWND> all_windows() {
  std::vector<HWND> out;
  for (HWND top : top_level_windows()) collect(top, out);
  return out;
}

HWND find_target(const std::string& name, bool top_level, WinKind kind) {
  for (HWND h : all_windows()) {
    Window* w = find_window(h);
    if (!w || w->name != name) continue;
    if (top_level ? !w->top_level() : w->kind != kind) continue;
    if (can_user_act(h)) return h;
  }
  return nullptr;
}

// Delivers the next action when its target can take it now. Dialog answers wait for their dialog.
bool deliver() {
  auto& s = state();
  if (s.script.empty()) return false;
  const Action& a = s.script.front();
  HWND target = nullptr;
  switch (a.verb) {
    case Verb::Set: target = find_target(a.name, false, WinKind::Edit); break;
    case Verb::Click: target = find_target(a.name, false, WinKind::Button); break;
    case Verb::Close: target = find_target(a.name, true, WinKind::Generic); break;
    default: return false;
  }
  if (!target) return false;
  Action taken = a;
  s.script.pop_front();
  switch (taken.verb) {
    case Verb::Set: SetWindowTextA(target, taken.text.c_str()); break;
    case Verb::Click: PostMessageA(target, BM_CLICK, 0, 0); break;
    case Verb::Close: PostMessageA(target, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    default: break;
  }
  return true;
}

void pump() {
  // A user acts between the program's messages, not in the middle of them.
  if (queued_message_count() == 0) deliver();
}

void wait() {
  auto& s = state();
  if (deliver()) return;
  if (!s.script.empty()) {
    // The program waits for the user, so nothing else can make this target appear: report it
    // and go on with the rest rather than wait forever.
    const Action& a = s.script.front();
    std::fprintf(stderr, "headless: \"%s\" has no visible, enabled target; skipped\n", a.source.c_str());
    s.script.pop_front();
    return;
  }
  HWND main = main_window();
  if (main && s.idle_closes == 0) {
    ++s.idle_closes;
    print_line("idle");
    PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    return;
  }
  // Nothing left to do and the main window did not go away: end the message loop instead of
  // waiting for a user who will never come.
  if (main) std::fprintf(stderr, "headless: the program still waits after its main window was closed\n");
  PostQuitMessage(0);
}

void show_window(Window& w, bool show) {
  if (!w.top_level()) return;
  if (!show) {
    print_line((w.destroying ? "close " : "hide ") + display_name(w));
    return;
  }
  std::string line = "show " + display_name(w) + " " + quote(w.text);
  std::vector<HWND> inside;
  collect(w.hwnd, inside);
  for (HWND h : inside) {
    Window* c = find_window(h);
    if (c && c->kind == WinKind::Edit && !c->name.empty() && c->visible_flag())
      line += " " + c->name + "=" + quote(c->text);
  }
  print_line(line);
}

int message_box(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  if ((type & MB_ICONMASK) == MB_ICONERROR)
    print_line("error " + quote(text));
  else
    print_line("message " + quote(caption) + " " + quote(text));
  switch (type & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDYES;
    default: return IDOK;
  }
}

void copy_out(const std::string& text, LPSTR out, int cch) {
  size_t n = text.size();
  if (n > static_cast<size_t>(cch - 1)) n = static_cast<size_t>(cch - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

// A dialog takes the next action when it is an answer for its kind; otherwise it is cancelled
// and the action stays for what comes after.
int prompt_password(HWND, LPCSTR caption, LPCSTR text, LPSTR out, int cch) {
  print_line("password " + quote(caption) + " " + quote(text));
  auto& s = state();
  if (s.script.empty()) return -1;
  Action a = s.script.front();
  if (a.verb != Verb::Password && a.verb != Verb::PasswordCancel) return -1;
  s.script.pop_front();
  if (a.verb == Verb::PasswordCancel) return -1;
  copy_out(a.text, out, cch);
  return static_cast<int>(std::strlen(out));
}

// Prints the dialog's state after each selection and its callback.
class BrowseView final : public browse::View {
 public:
  explicit BrowseView(browse::Dialog& d) : d_(d) {}
  void tree_changed(browse::Node&) override {}
  void status_changed() override {}
  void ok_changed() override {}
  void selection_changed() override {
    const browse::Node* n = d_.selection;
    if (!n) return;
    print_line("browse-select " + quote(n->path.empty() ? n->name : n->path) +
               " status=" + quote(d_.status_line ? d_.status : std::string()) + " ok=" + (d_.ok_enabled ? "on" : "off"));
  }

 private:
  browse::Dialog& d_;
};

void browse_build(browse::Dialog& d) { d.view = std::make_unique<BrowseView>(d); }

// The dialog takes the browse actions at the head of the script. An action it cannot carry out
// (no such folder, OK disabled) is reported and skipped; another kind of action cancels it and
// stays; with nothing left the program waits for nobody: idle, and the dialog is cancelled.
bool browse_run(browse::Dialog& d) {
  auto& s = state();
  for (;;) {
    if (s.script.empty()) {
      print_line("idle");
      return false;
    }
    Action a = s.script.front();
    switch (a.verb) {
      case Verb::Browse:
      case Verb::BrowseSelect: {
        s.script.pop_front();
        browse::Node* n = d.find(a.text);
        if (!n) {
          std::fprintf(stderr, "headless: \"%s\": no such folder in the dialog; skipped\n", a.source.c_str());
          continue;
        }
        d.select(*n);
        if (a.verb == Verb::BrowseSelect) continue;
        if (d.ok_enabled) return true;
        std::fprintf(stderr, "headless: \"%s\": OK is disabled; not confirmed\n", a.source.c_str());
        continue;
      }
      case Verb::BrowseOk:
        s.script.pop_front();
        if (d.ok_enabled && d.selection) return true;
        std::fprintf(stderr, "headless: \"%s\": OK is disabled; skipped\n", a.source.c_str());
        continue;
      case Verb::BrowseCancel: s.script.pop_front(); return false;
      default: return false;
    }
  }
}

void work_area(RECT& r) { r = RECT{0, 0, 1920, 1040}; }

}  // namespace
}  // namespace headless

Driver make_headless_driver() {
  Driver d;
  d.name = "headless";
  d.show_window = headless::show_window;
  d.pump = headless::pump;
  d.wait = headless::wait;
  d.message_box = headless::message_box;
  d.prompt_password = headless::prompt_password;
  d.browse_build = headless::browse_build;
  d.browse_run = headless::browse_run;
  d.work_area = headless::work_area;
  return d;
}

}  // namespace winapi::user32
