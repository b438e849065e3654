#include "names.h"

#include <algorithm>
#include <cctype>

namespace yz1 {

namespace {

constexpr size_t kMaxComponentBytes = 255;

bool reserved_device(std::string_view c) {
  // The part before the first dot decides: "CON.txt" opens the console on Windows.
  std::string base(c.substr(0, c.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& ch : base) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  static const char* const names[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* n : names)
    if (base == n) return true;
  if (base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '0' && base[3] <= '9')
    return true;
  return false;
}

bool safe_component(std::string_view c) {
  if (c.empty() || c.size() > kMaxComponentBytes || c == "." || c == "..") return false;
  for (unsigned char ch : c) {
    if (ch < 0x20 || ch == 0x7F) return false;
    if (std::string_view("<>:\"|?*\\").find(char(ch)) != std::string_view::npos) return false;
  }
  // Windows drops trailing dots and blanks, so "a." would land on "a".
  if (c.back() == '.' || c.back() == ' ') return false;
  return !reserved_device(c);
}

}  // namespace

bool valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = cp << 6 | (cc & 0x3F);
    }
    static const uint32_t min_cp[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < min_cp[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

std::vector<std::string> safe_components(std::string_view name) {
  std::vector<std::string> out;
  if (name.empty() || !valid_utf8(name)) return {};
  size_t start = 0;
  while (true) {
    size_t slash = name.find('/', start);
    std::string_view c = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!safe_component(c)) return {};
    out.emplace_back(c);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") pattern = "*";
  auto norm = [](char c) {
    if (c == '\\') return '/';
    return char(std::tolower(static_cast<unsigned char>(c)));
  };
  // Iterative matcher with one backtrack point for the last '*'.
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || norm(pattern[p]) == norm(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace yz1
