/*
 * Splits an archive entry name into code-page components and refuses any name that could leave the
 * destination folder or that Windows would misread. check_entry_path walks the bytes double-byte
 * aware, cuts at separators and hands each component to component_refusal, which tests its bytes
 * first and its decoded UTF-16 form last. check_utf8_entry_path first makes the code-page form
 * through exact_code_page_name, which accepts only a conversion that gives back the same text.
 */
#include "entry_path.h"

#include <cstdio>

#include "windows.h"

namespace arcnames {

namespace {

constexpr size_t kMaxComponentBytes = 255;

UINT resolved(unsigned code_page) { return code_page ? code_page : GetACP(); }

// Bytes below 0x80 are never lead bytes, so only high bytes are looked up in the code page.
bool lead_byte(UINT cp, unsigned char c) { return c >= 0x80 && IsDBCSLeadByteEx(cp, c) != FALSE; }

std::u16string to_wide(UINT cp, std::string_view s, bool* ok) {
  *ok = true;
  if (s.empty()) return {};
  // The first call only measures. MB_ERR_INVALID_CHARS makes bytes that the code page cannot
  // decode fail the call instead of becoming replacement characters.
  int n = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, s.data(), int(s.size()), nullptr, 0);
  if (n <= 0) {
    *ok = false;
    return {};
  }
  std::u16string w(size_t(n), u'\0');
  MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, s.data(), int(s.size()), w.data(), n);
  return w;
}

bool reserved_device(const std::u16string& component) {
  // The part before the first dot decides, blanks before the dot ignored: "CON .txt" opens
  // the console on Windows.
  std::u16string base = component.substr(0, component.find(u'.'));
  while (!base.empty() && base.back() == u' ') base.pop_back();
  for (char16_t& c : base)
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
  for (const char16_t* n : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"})
    if (base == n) return true;
  // Only four-character names can be ports: "COM1" is a device, while "COM" and "COM10" are not.
  if (base.size() != 4 || !(base.starts_with(u"COM") || base.starts_with(u"LPT"))) return false;
  char16_t d = base[3];
  // Windows also takes the superscript digits as port numbers.
  return (d >= u'0' && d <= u'9') || d == u'\u00B9' || d == u'\u00B2' || d == u'\u00B3';
}

const char* component_refusal(UINT cp, std::string_view c) {
  if (c.empty()) return "empty component";
  if (c == "." || c == "..") return "relative folder component";
  // The limit is counted in bytes, so a double-byte name may be refused with fewer than 255
  // characters.
  if (c.size() > kMaxComponentBytes) return "component too long";
  for (size_t i = 0; i < c.size(); ++i) {
    unsigned char ch = static_cast<unsigned char>(c[i]);
    if (lead_byte(cp, ch)) {
      if (i + 1 == c.size()) return "cut double-byte character";
      ++i;  // the trail byte may be 0x5C or 0x7C: part of the character
      continue;
    }
    if (ch < 0x20 || ch == 0x7F) return "control character";
    if (ch == ':') return "drive or stream";
    if (ch == '\\' || ch == '/') return "separator inside a component";
    if (ch == '<' || ch == '>' || ch == '"' || ch == '|' || ch == '?' || ch == '*') return "reserved character";
  }
  if (c.back() == '.' || c.back() == ' ') return "trailing dot or blank";
  bool decodes;
  std::u16string wide = to_wide(cp, c, &decodes);
  if (!decodes) return "not text of the code page";
  if (reserved_device(wide)) return "device name";
  return nullptr;
}

EntryPath refused(const char* why) {
  EntryPath p;
  p.refusal = why;
  return p;
}

}  // namespace

EntryPath check_entry_path(std::string_view cp_name, Separators separators, unsigned code_page) {
  UINT cp = resolved(code_page);
  if (cp_name.empty()) return refused("empty name");
  EntryPath out;
  size_t start = 0;
  // Runs one step past the end so that the last component is checked like the others. A lead byte
  // in the last position is not skipped, so component_refusal reports it as a cut character.
  for (size_t i = 0; i <= cp_name.size(); ++i) {
    if (i < cp_name.size()) {
      unsigned char ch = static_cast<unsigned char>(cp_name[i]);
      if (lead_byte(cp, ch) && i + 1 < cp_name.size()) {
        ++i;
        continue;
      }
      // Under Separators::Slash a backslash stays inside the component, where component_refusal
      // refuses it.
      bool separator = ch == '/' || (ch == '\\' && separators == Separators::SlashOrBackslash);
      if (!separator) continue;
    }
    std::string_view c = cp_name.substr(start, i - start);
    // An empty first component means the name began with a separator: "/etc" is reported as an
    // absolute name, while "a//b" and "a/" give an empty component.
    if (const char* why = component_refusal(cp, c)) return refused(start == 0 && c.empty() ? "absolute name" : why);
    out.parts.emplace_back(c);
    start = i + 1;
  }
  return out;
}

std::optional<std::string> exact_code_page_name(std::string_view utf8, unsigned code_page) {
  UINT cp = resolved(code_page);
  if (utf8.empty()) return std::string();
  bool ok;
  std::u16string wide = to_wide(CP_UTF8, utf8, &ok);
  if (!ok) return std::nullopt;
  LPCWSTR w = wide.data();
  BOOL used_default = FALSE;
  int n = WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, w, int(wide.size()), nullptr, 0, nullptr, &used_default);
  // used_default is set when a character has no equivalent, so that character refuses the name
  // instead of being replaced by the default character.
  if (n <= 0 || used_default) return std::nullopt;
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, w, int(wide.size()), out.data(), n, nullptr, &used_default);
  // A best-fit mapping is not flagged as a default: only the way back shows it.
  std::u16string back = to_wide(cp, out, &ok);
  if (used_default || !ok || back != wide) return std::nullopt;
  return out;
}

EntryPath check_utf8_entry_path(std::string_view utf8, unsigned code_page) {
  std::optional<std::string> cp_name = exact_code_page_name(utf8, code_page);
  // The code-page form is split on '/' alone, so a '\' in the result is refused.
  if (!cp_name) return refused("no exact equivalent in the code page");
  return check_entry_path(*cp_name, Separators::Slash, code_page);
}

size_t path_chars(std::string_view cp_path, unsigned code_page) {
  UINT cp = resolved(code_page);
  if (cp_path.empty()) return 0;
  int n = MultiByteToWideChar(cp, 0, cp_path.data(), int(cp_path.size()), nullptr, 0);
  // With no error flags, bytes that cannot be decoded are still counted; when the conversion fails
  // outright, the byte count stands in.
  return n > 0 ? size_t(n) : cp_path.size();
}

std::string printable_name(std::string_view name, bool utf8) {
  std::string out;
  out.reserve(name.size());
  char esc[8];
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char ch = static_cast<unsigned char>(name[i]);
    if (ch < 0x20 || ch == 0x7F) {
      std::snprintf(esc, sizeof esc, "\\x%02X", ch);
      out += esc;
    } else if (utf8 && ch == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
      std::snprintf(esc, sizeof esc, "\\u%04X", static_cast<unsigned char>(name[++i]));
      out += esc;
    } else {
      out += char(ch);
    }
  }
  return out;
}

}  // namespace arcnames
