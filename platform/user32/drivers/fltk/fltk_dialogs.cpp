// Modal dialogs of the FLTK driver: message boxes, the password prompt, the folder chooser.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Secret_Input.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "codepage.h"
#include "fltk_widgets.h"
#include "pathmap.h"

namespace winapi::user32::fltk {
namespace {

struct Choice {
  Fl_Window* window = nullptr;
  int result = 0;
};

// What one button of a dialog answers.
struct Answer {
  Choice* choice;
  int id;
};

void choose(Fl_Widget*, void* data) {
  auto* answer = static_cast<Answer*>(data);
  answer->choice->result = answer->id;
  answer->choice->window->hide();
}

// The close box of a dialog answers like Cancel (or like the only button).
void close_dialog(Fl_Widget*, void* data) {
  auto* choice = static_cast<Choice*>(data);
  choice->window->hide();
}

// Centres a dialog on its owner, or on the screen without one.
void centre(Fl_Window* dialog, HWND owner) {
  RECT r{};
  if (owner && GetWindowRect(owner, &r)) {
    dialog->position(r.left + (r.right - r.left - dialog->w()) / 2, r.top + (r.bottom - r.top - dialog->h()) / 2);
  } else {
    int x, y, w, h;
    Fl::screen_work_area(x, y, w, h);
    dialog->position(x + (w - dialog->w()) / 2, y + (h - dialog->h()) / 2);
  }
}

struct ButtonSpec {
  const char* label;
  int id;
};

std::vector<ButtonSpec> buttons_for(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{"OK", IDOK}, {"Cancel", IDCANCEL}};
    case MB_YESNO: return {{"&Yes", IDYES}, {"&No", IDNO}};
    case MB_YESNOCANCEL: return {{"&Yes", IDYES}, {"&No", IDNO}, {"Cancel", IDCANCEL}};
    default: return {{"OK", IDOK}};
  }
}

int cancel_answer(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    default: return IDOK;
  }
}

}  // namespace

void run_modal(Fl_Widget* window) {
  auto* win = static_cast<Fl_Window*>(window);
  win->set_modal();
  win->show();
  while (win->shown()) Fl::wait();
}

int message_box(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  std::string body = label_text(text, true);
  std::string title = ansi_to_utf8(caption);
  fl_font(FL_HELVETICA, 14);
  int tw = 0, th = 0;
  fl_measure(body.c_str(), tw, th);
  auto button_defs = buttons_for(type);
  int bw = 88, bh = 26, gap = 8;
  int buttons_width = static_cast<int>(button_defs.size()) * (bw + gap) - gap;
  int w = std::max({tw + 48, buttons_width + 24, 180});
  int h = th + 24 + bh + 28;
  Choice choice;
  choice.result = cancel_answer(type);
  auto dialog = std::make_unique<Fl_Double_Window>(w, h);
  dialog->copy_label(title.c_str());
  choice.window = dialog.get();
  auto* message = new Fl_Box(24, 16, w - 48, th + 8);
  message->copy_label(body.c_str());
  message->labelsize(14);
  message->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_TOP);
  int x = w - buttons_width - 12;
  std::vector<Answer> answers;
  answers.reserve(button_defs.size());
  for (size_t i = 0; i < button_defs.size(); ++i) {
    Fl_Button* b = i == 0 ? new Fl_Return_Button(x, h - bh - 12, bw, bh, button_defs[i].label)
                          : new Fl_Button(x, h - bh - 12, bw, bh, button_defs[i].label);
    answers.push_back({&choice, button_defs[i].id});
    b->callback(choose, &answers.back());
    x += bw + gap;
  }
  dialog->end();
  dialog->callback(close_dialog, &choice);
  centre(dialog.get(), owner);
  run_modal(dialog.get());
  return choice.result;
}

int prompt_password(HWND owner, LPCSTR caption, LPSTR buffer, int cch) {
  Choice choice;
  choice.result = IDCANCEL;
  auto dialog = std::make_unique<Fl_Double_Window>(320, 112);
  dialog->copy_label(ansi_to_utf8(caption).c_str());
  choice.window = dialog.get();
  auto* input = new Fl_Secret_Input(96, 20, 208, 26, "Password:");
  auto* ok = new Fl_Return_Button(120, 70, 88, 26, "OK");
  auto* cancel = new Fl_Button(216, 70, 88, 26, "Cancel");
  Answer answers[] = {{&choice, IDOK}, {&choice, IDCANCEL}};
  ok->callback(choose, &answers[0]);
  cancel->callback(choose, &answers[1]);
  dialog->end();
  dialog->callback(close_dialog, &choice);
  centre(dialog.get(), owner);
  run_modal(dialog.get());
  if (choice.result != IDOK) return -1;
  std::string answer = utf8_to_ansi(input->value());
  size_t n = std::min(answer.size(), static_cast<size_t>(cch - 1));
  std::memcpy(buffer, answer.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

BOOL browse_for_folder(HWND, LPCSTR title, LPCSTR initial, LPSTR out, int cch) {
  std::string start;
  DWORD error = 0;
  if (!(initial && *initial && windows_to_unix(initial, start, error))) start.clear();
  const char* chosen = fl_dir_chooser(ansi_to_utf8(title).c_str(), start.empty() ? nullptr : start.c_str(), 0);
  if (!chosen || !*chosen) return FALSE;
  std::string unix_path = chosen;
  while (unix_path.size() > 1 && unix_path.back() == '/') unix_path.pop_back();
  std::string windows = unix_to_windows(unix_path);
  if (windows.empty() || windows.size() >= static_cast<size_t>(cch)) return FALSE;
  std::memcpy(out, windows.data(), windows.size());
  out[windows.size()] = 0;
  return TRUE;
}

}  // namespace winapi::user32::fltk
