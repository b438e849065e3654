// Windows font faces shown with fonts of this machine: the same metrics where one exists
// (Liberation for the core Windows faces), a CJK font for Japanese faces and charsets.
#pragma once
#include <FL/Enumerations.H>

#include <string>

namespace winapi::user32::fltk {

// The FLTK font for a face name (ANSI code page) and character set; registers it on first use.
// With japanese_text, a Latin face gives way to the CJK font of its style, the way Windows links
// Japanese glyphs into Latin fonts (Xft draws each string from one font only).
Fl_Font font_for(const std::string& face, int charset, bool japanese_text);
// The fontconfig family chosen for a face.
const char* family_for(const std::string& face, int charset, bool japanese_text);

}  // namespace winapi::user32::fltk
