// The FLTK side of a window: which widget shows it, and text conversion at the boundary.
#pragma once
#include <FL/Fl_Widget.H>

#include <string>

#include "../../user32_private.h"

namespace winapi::user32::fltk {

// Program text (ANSI code page) -> a widget label in UTF-8, with FLTK's '@' symbols escaped.
// Controls keep '&' as the mnemonic marker (as Windows controls do); message texts show it as is.
std::string label_text(const std::string& ansi, bool literal_ampersands = false);

// Modal dialogs (fltk_dialogs.cpp).
int message_box(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
int prompt_password(HWND owner, LPCSTR caption, LPCSTR text, LPSTR buffer, int cch);
// The folder-browse dialog (fltk_browse.cpp).
void browse_build(browse::Dialog& d);
bool browse_run(browse::Dialog& d);
// Runs FLTK until the modal window closes.
void run_modal(Fl_Widget* window);

}  // namespace winapi::user32::fltk
