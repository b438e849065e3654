// Entry names as stored (UTF-8, '/' between components) and the rule that decides whether a
// name may be extracted: a relative path that stays inside the destination folder on Windows.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace yz1 {

// Components of a safe name, or an empty vector when the name is unsafe:
//   "a/b.txt"        => {"a", "b.txt"}
//   "/x", "C:x", "\\\\srv\\s\\x", "a/../b", "a:b", "CON", "a.", "a ", "a//b" => {}
std::vector<std::string> safe_components(std::string_view name);

bool valid_utf8(std::string_view s);

// Matches a whole entry name against a wildcard ('*' also spans '/', '?' one byte), ignoring
// ASCII case; '\' and '/' match each other. "*.*" matches every name, as on Windows.
bool wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace yz1
