/*
 * Converts text between the ANSI code page and UTF-8, always by way of UTF-16, using two helpers
 * that call the Windows conversion functions twice: once to measure, once to fill. The exact
 * variant treats a substituted default character, or an empty result from non-empty input, as
 * failure. copy_field cuts a string to a fixed C field on character boundaries.
 */
#include "textconv.h"

#include <cstring>
#include <vector>

#include "windows.h"

namespace yz1 {

namespace {

std::u16string to_wide(UINT cp, std::string_view s) {
  if (s.empty()) return {};
  // The call with a null buffer only measures; a result of n <= 0 (rejected input or failure)
  // gives an empty string, which callers must read as failure when s was not empty.
  int n = MultiByteToWideChar(cp, 0, s.data(), int(s.size()), nullptr, 0);
  if (n <= 0) return {};
  std::u16string w(size_t(n), u'\0');
  MultiByteToWideChar(cp, 0, s.data(), int(s.size()), w.data(), n);
  return w;
}

std::string from_wide(UINT cp, const std::u16string& w, bool* lossy) {
  if (w.empty()) return {};
  BOOL used_default = FALSE;
  // WideCharToMultiByte refuses a used-default flag for CP_UTF8, so the flag is passed only for
  // other code pages and UTF-8 output never reports loss.
  BOOL* flag = cp == CP_UTF8 ? nullptr : &used_default;
  int n = WideCharToMultiByte(cp, 0, w.data(), int(w.size()), nullptr, 0, nullptr, flag);
  if (n <= 0) {
    if (lossy) *lossy = true;
    return {};
  }
  std::string s(size_t(n), '\0');
  WideCharToMultiByte(cp, 0, w.data(), int(w.size()), s.data(), n, nullptr, flag);
  if (lossy) *lossy = used_default != FALSE;
  return s;
}

}  // namespace

std::string acp_to_utf8(std::string_view s) { return from_wide(CP_UTF8, to_wide(CP_ACP, s), nullptr); }

std::optional<std::string> utf8_to_acp_exact(std::string_view s) {
  std::u16string w = to_wide(CP_UTF8, s);
  // An empty result from non-empty input means the UTF-8 was rejected.
  if (w.empty() != s.empty()) return std::nullopt;
  bool lossy = false;
  std::string out = from_wide(CP_ACP, w, &lossy);
  if (lossy || out.empty() != s.empty()) return std::nullopt;
  return out;
}

std::string utf8_to_acp_lossy(std::string_view s) { return from_wide(CP_ACP, to_wide(CP_UTF8, s), nullptr); }

bool acp_lead_byte(unsigned char c) { return IsDBCSLeadByte(c) != FALSE; }

void copy_field(char* dst, size_t n, std::string_view s) {
  size_t len = 0;
  while (len < s.size()) {
    // A lead byte and its trail count as one 2-byte step; a lead byte as the last byte of s counts
    // alone.
    size_t step = acp_lead_byte(static_cast<unsigned char>(s[len])) && len + 1 < s.size() ? 2 : 1;
    // Keeps one byte for the terminator. With n = 4 and s = "a" plus two double-byte characters,
    // len goes 1, 3, then 5 > 3 stops it: 3 bytes are copied.
    if (len + step > n - 1) break;
    len += step;
  }
  std::memcpy(dst, s.data(), len);
  // The rest of the field is zero-filled, so it always ends in at least one 0.
  std::memset(dst + len, 0, n - len);
}

}  // namespace yz1
