/*
 * Decides whether names can travel on a command line: sayable refuses quotes and NULs and defers
 * to valid_acp, which walks the bytes double-byte aware, then demands an exact round trip through
 * UTF-8.
 */
#include "sayable.h"

#include <string_view>

#include "fuzz_support.h"
#include "pathmap.h"
#include "textconv.h"

namespace lqrfuzz {

bool valid_acp(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i)
    if (yz1::acp_lead_byte(static_cast<unsigned char>(s[i])) && ++i == s.size()) return false;
  std::optional<std::string> back = yz1::utf8_to_acp_exact(yz1::acp_to_utf8(s));
  return back && *back == s;
}

bool sayable(const std::string& s, bool as_switch_position) {
  // The explicit length of 2 puts the NUL into the searched set.
  if (s.find_first_of(std::string_view("\"\0", 2)) != std::string::npos || !valid_acp(s)) return false;
  if (as_switch_position && s.size() >= 2 && (s[0] == '-' || s[0] == '@')) return false;
  return true;
}

std::vector<std::string> name_lines(const std::string& field) {
  std::vector<std::string> names;
  for (size_t start = 0; start <= field.size();) {
    size_t nl = field.find('\n', start);
    if (nl == std::string::npos) nl = field.size();
    if (nl > start) names.push_back(field.substr(start, nl - start));
    start = nl + 1;
  }
  return names;
}

std::optional<std::string> read_windows_file(const std::string& win) {
  std::string unix_path;
  DWORD error;
  if (!winapi::windows_to_unix(win, unix_path, error)) return std::nullopt;
  if (!std::filesystem::exists(unix_path)) return std::nullopt;
  return read_host(unix_path);
}

}  // namespace lqrfuzz
