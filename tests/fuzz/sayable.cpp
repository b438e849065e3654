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
  if (s.find_first_of(std::string_view("\"\0", 2)) != std::string::npos || !valid_acp(s)) return false;
  if (as_switch_position && s.size() >= 2 && (s[0] == '-' || s[0] == '@')) return false;
  return true;
}

std::optional<std::string> read_windows_file(const std::string& win) {
  std::string unix_path;
  DWORD error;
  if (!winapi::windows_to_unix(win, unix_path, error)) return std::nullopt;
  if (!std::filesystem::exists(unix_path)) return std::nullopt;
  return read_host(unix_path);
}

}  // namespace lqrfuzz
