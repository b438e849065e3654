/*
 * Maps a Windows face name, character set and a flag for Japanese text to a font family of this
 * machine, then to an FLTK font number. latin_or_cjk picks the base family from the alias table or
 * a fallback; family_for swaps a Liberation family for the Noto CJK family of the same style when
 * the text needs Japanese glyphs; font_for registers each family once and hands back the same
 * number afterwards.
 */
#include "fltk_fonts.h"

#include <FL/Fl.H>

#include <map>

#include "../../user32_private.h"

namespace winapi::user32::fltk {
namespace {

// Any other charset with an all-ASCII face name that is not in the table falls back to Liberation
// Sans.
constexpr int kShiftJisCharset = 128;

bool has_non_ascii(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

}  // namespace

const char* latin_or_cjk(const std::string& face, int charset);

const char* family_for(const std::string& face, int charset, bool japanese_text) {
  const char* family = latin_or_cjk(face, charset);
  if (!japanese_text) return family;
  // Serif is tested before the prefix test because "Liberation" would also match it and send serif
  // text to the sans CJK font; for example, Courier New gives Liberation Mono, which becomes Noto
  // Sans CJK JP.
  if (std::string(family) == "Liberation Serif") return "Noto Serif CJK JP";
  if (std::string(family).rfind("Liberation", 0) == 0) return "Noto Sans CJK JP";
  return family;
}

const char* latin_or_cjk(const std::string& face, int charset) {
  struct Alias {
    const char* windows;
    const char* here;
  };
  // Metric-compatible replacements: text keeps the width it was laid out for.
  static const Alias aliases[] = {
      {"Times New Roman", "Liberation Serif"}, {"Arial", "Liberation Sans"},
      {"Courier New", "Liberation Mono"},      {"MS Sans Serif", "Liberation Sans"},
      {"Tahoma", "Liberation Sans"},           {"Segoe UI", "Liberation Sans"},
      {"MS Gothic", "Noto Sans CJK JP"},       {"MS PGothic", "Noto Sans CJK JP"},
      {"MS UI Gothic", "Noto Sans CJK JP"},    {"Meiryo", "Noto Sans CJK JP"},
      {"MS Mincho", "Noto Serif CJK JP"},      {"MS PMincho", "Noto Serif CJK JP"},
  };
  // Names are compared ignoring case, so "arial" gives Liberation Sans too; the first matching
  // entry wins.
  for (const Alias& a : aliases)
    if (same_name_ignoring_case(face, a.windows)) return a.here;
  // Japanese face names (written in the code page) and Shift-JIS fonts need Japanese glyphs.
  if (has_non_ascii(face) || charset == kShiftJisCharset) return "Noto Sans CJK JP";
  return "Liberation Sans";
}

Fl_Font font_for(const std::string& face, int charset, bool japanese_text) {
  static std::map<std::string, Fl_Font> registered;
  static int next = FL_FREE_FONT;
  std::string family = family_for(face, charset, japanese_text);
  auto it = registered.find(family);
  if (it != registered.end()) return it->second;
  // Numbers count up from FL_FREE_FONT, one per new family; faces that share a family, such as
  // Arial and Tahoma, share one number.
  Fl_Font f = static_cast<Fl_Font>(next++);
  // set_font keeps the pointer: the map's key lives as long as the process.
  auto inserted = registered.emplace(family, f).first;
  Fl::set_font(f, inserted->first.c_str());
  return f;
}

}  // namespace winapi::user32::fltk
