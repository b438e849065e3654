// Windows font faces shown with fonts of this machine: the same metrics where one exists
// (Liberation for the core Windows faces), a CJK font for Japanese faces and charsets.
#pragma once
#include <FL/Enumerations.H>

#include <string>

namespace winapi::user32::fltk {

// The FLTK font for a face name (ANSI code page) and character set; registers it on first use.
Fl_Font font_for(const std::string& face, int charset);
// The fontconfig family chosen for a face (for diagnostics and tests).
const char* family_for(const std::string& face, int charset);

}  // namespace winapi::user32::fltk
