/*
 * Turns program text into quoted, escaped UTF-8 and writes event lines to standard output.
 */
#include "headless_output.h"

#include <cstdio>

#include "codepage.h"

namespace winapi::user32::headless {

std::string quote(std::string_view ansi) {
  std::string utf8 = ansi_to_utf8(ansi);
  std::string out = "\"";
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\r':
        // A CR directly followed by LF is consumed as one break, so "a\r\nb" prints as a\nb; a
        // lone CR also becomes \n.
        if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
        out += "\\n";
        break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        // Other control bytes print as hex, e.g. 0x01 as \x01; bytes from 0x80 up belong to UTF-8
        // sequences and pass through unchanged.
        if (c < 0x20 || c == 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

void print_line(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace winapi::user32::headless
