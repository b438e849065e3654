// Text helpers of the registry: case folding of names, hive text, string data and key paths.
#include "codepage.h"
#include "registry.h"

namespace winapi::reg {

// Each UTF-16 unit is uppercased on its own, so the result keeps the input's length; subkeys are
// looked up by this folded form.
std::u16string fold(std::u16string_view name) {
  std::u16string out(name);
  for (auto& c : out) c = upcase_char(c);
  return out;
}

std::u16string from_utf8(std::string_view utf8) { return utf8_to_utf16_keeping_bytes(utf8); }

std::string to_utf8(std::u16string_view wide) { return utf16_to_utf8(wide); }

// Little-endian UTF-16 with a two-byte terminator: u"ab" becomes 61 00 62 00 00 00, six bytes.
std::vector<uint8_t> string_data(std::u16string_view text) {
  std::vector<uint8_t> data;
  data.reserve((text.size() + 1) * 2);
  for (char16_t c : text) {
    data.push_back(static_cast<uint8_t>(c & 0xFF));
    data.push_back(static_cast<uint8_t>(c >> 8));
  }
  data.push_back(0);
  data.push_back(0);
  return data;
}

std::vector<std::u16string> split_path(std::u16string_view path) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace winapi::reg
