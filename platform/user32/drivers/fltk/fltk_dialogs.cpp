// Modal dialogs of the FLTK driver: message boxes and the password prompt.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Secret_Input.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "codepage.h"
#include "fltk_fonts.h"
#include "fltk_widgets.h"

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

bool has_non_ascii(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// The first window with a font of its own: the form, else its first control that has one.
const Window* font_source(HWND form) {
  const Window* w = find_window(form);
  if (!w) return nullptr;
  if (!w->font_face.empty()) return w;
  for (HWND child : w->children)
    if (const Window* c = find_window(child); c && !c->font_face.empty()) return c;
  return nullptr;
}

struct DialogFont {
  Fl_Font face;
  int size;
};

// Dialogs draw with the face of the form they belong to (the owner, else the main window), so
// the program looks like one program; the text decides whether Japanese glyphs are needed.
DialogFont dialog_font(HWND owner, const std::string& ansi_text) {
  const Window* source = font_source(owner);
  if (!source) source = font_source(main_window());
  if (!source) return {font_for("MS Sans Serif", 0, has_non_ascii(ansi_text)), 14};
  int size = source->font_height > 0 ? source->font_height : 14;
  return {font_for(source->font_face, source->font_charset, has_non_ascii(ansi_text)), size};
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

// Laid out as Windows lays out a message box: the text on white at the top left, the buttons
// centred on a grey strip beneath, the whole framed by a border of its own (no window manager
// draws one under Xvfb or on a bare X server).
int message_box(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const std::string ansi = text ? text : "";
  std::string body = label_text(ansi, true);
  std::string title = ansi_to_utf8(caption);
  DialogFont font = dialog_font(owner, ansi);
  fl_font(font.face, font.size);
  int tw = 0, th = 0;
  fl_measure(body.c_str(), tw, th);
  auto button_defs = buttons_for(type);
  const int bw = 88, bh = 26, gap = 8, margin = 24, strip = bh + 2 * 12;
  int buttons_width = static_cast<int>(button_defs.size()) * (bw + gap) - gap;
  int w = std::max({tw + 2 * margin, buttons_width + 2 * margin, 200});
  int text_h = th + 2 * margin;
  int h = text_h + strip;
  Choice choice;
  choice.result = cancel_answer(type);
  auto dialog = std::make_unique<Fl_Double_Window>(w, h);
  dialog->copy_label(title.c_str());
  dialog->box(FL_BORDER_BOX);
  dialog->color(fl_rgb_color(0xF0, 0xF0, 0xF0));
  choice.window = dialog.get();
  auto* paper = new Fl_Box(1, 1, w - 2, text_h - 1);
  paper->box(FL_FLAT_BOX);
  paper->color(FL_WHITE);
  auto* message = new Fl_Box(margin, margin, w - 2 * margin, th);
  message->copy_label(body.c_str());
  message->labelfont(font.face);
  message->labelsize(font.size);
  message->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_TOP);
  int x = (w - buttons_width) / 2;
  std::vector<Answer> answers;
  answers.reserve(button_defs.size());
  for (size_t i = 0; i < button_defs.size(); ++i) {
    Fl_Button* b = i == 0 ? new Fl_Return_Button(x, text_h + 12, bw, bh, button_defs[i].label)
                          : new Fl_Button(x, text_h + 12, bw, bh, button_defs[i].label);
    b->labelfont(font.face);
    b->labelsize(font.size);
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

// Laid out as the message box: what the password is for on white with the entry field under it,
// OK and Cancel centred on the grey strip beneath.
int prompt_password(HWND owner, LPCSTR caption, LPCSTR text, LPSTR buffer, int cch) {
  const std::string ansi = text ? text : "";
  std::string body = label_text(ansi, true);
  DialogFont font = dialog_font(owner, ansi + (caption ? caption : ""));
  fl_font(font.face, font.size);
  int tw = 0, th = 0;
  fl_measure(body.c_str(), tw, th);
  const int bw = 88, bh = 26, gap = 8, margin = 24, field_h = 26, strip = bh + 2 * 12;
  int w = std::max({tw + 2 * margin, 2 * bw + gap + 2 * margin, 320});
  int field_y = margin + th + 10;
  int paper_h = field_y + field_h + 16;
  int h = paper_h + strip;
  Choice choice;
  choice.result = IDCANCEL;
  auto dialog = std::make_unique<Fl_Double_Window>(w, h);
  dialog->copy_label(ansi_to_utf8(caption).c_str());
  dialog->box(FL_BORDER_BOX);
  dialog->color(fl_rgb_color(0xF0, 0xF0, 0xF0));
  choice.window = dialog.get();
  auto* paper = new Fl_Box(1, 1, w - 2, paper_h - 1);
  paper->box(FL_FLAT_BOX);
  paper->color(FL_WHITE);
  auto* message = new Fl_Box(margin, margin, w - 2 * margin, th);
  message->copy_label(body.c_str());
  message->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_TOP);
  auto* input = new Fl_Secret_Input(margin, field_y, w - 2 * margin, field_h);
  int x = (w - (2 * bw + gap)) / 2;
  auto* ok = new Fl_Return_Button(x, paper_h + 12, bw, bh, "OK");
  auto* cancel = new Fl_Button(x + bw + gap, paper_h + 12, bw, bh, "Cancel");
  for (Fl_Widget* widget : {static_cast<Fl_Widget*>(message), static_cast<Fl_Widget*>(ok), static_cast<Fl_Widget*>(cancel)}) {
    widget->labelfont(font.face);
    widget->labelsize(font.size);
  }
  input->textfont(font.face);
  input->textsize(font.size);
  Answer answers[] = {{&choice, IDOK}, {&choice, IDCANCEL}};
  ok->callback(choose, &answers[0]);
  cancel->callback(choose, &answers[1]);
  dialog->end();
  dialog->callback(close_dialog, &choice);
  centre(dialog.get(), owner);
  input->take_focus();
  run_modal(dialog.get());
  if (choice.result != IDOK) return -1;
  std::string answer = utf8_to_ansi(input->value());
  size_t n = std::min(answer.size(), static_cast<size_t>(cch - 1));
  std::memcpy(buffer, answer.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

}  // namespace winapi::user32::fltk
