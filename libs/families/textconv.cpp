/*
 * Converts text between code pages by way of UTF-16, calling each Win32 conversion twice (first to
 * size the result, then to fill it), and copies text into fixed byte fields.
 */
#include "textconv.h"

#include <cstring>
#include <vector>

#include <windows.h>

namespace arcfam {

namespace {
std::string convert(std::string_view s, UINT from, UINT to) {
  if (s.empty()) return std::string();
  int wn = MultiByteToWideChar(from, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  // A failed or empty conversion yields an empty string, not an error.
  if (wn <= 0) return std::string();
  std::u16string w(static_cast<size_t>(wn), u'\0');
  MultiByteToWideChar(from, 0, s.data(), static_cast<int>(s.size()), w.data(), wn);
  int n = WideCharToMultiByte(to, 0, w.data(), wn, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(n, '\0');
  WideCharToMultiByte(to, 0, w.data(), wn, out.data(), n, nullptr, nullptr);
  return out;
}
}  // namespace

std::string acp_to_utf8(std::string_view s) { return convert(s, CP_ACP, CP_UTF8); }

std::string utf8_to_acp_lossy(std::string_view s) { return convert(s, CP_UTF8, CP_ACP); }

void copy_field(char* dst, size_t n, std::string_view s) {
  size_t len = 0;
  while (len < s.size()) {
    // A lead byte is taken together with its trail byte, unless it is the last byte of s. Copying
    // stops where the next character would leave no room for the terminating 0. For example, with
    // n = 4 and "ab" followed by a double-byte character, len reaches 2, then 2 + 2 > 3, so only
    // "ab" is copied and bytes 2 and 3 are zeroed.
    size_t step = IsDBCSLeadByte(static_cast<unsigned char>(s[len])) && len + 1 < s.size() ? 2 : 1;
    if (len + step > n - 1) break;
    len += step;
  }
  std::memcpy(dst, s.data(), len);
  std::memset(dst + len, 0, n - len);
}

}  // namespace arcfam
