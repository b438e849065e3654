// Entry names as stored (UTF-8, '/' between components) and how they are selected. Whether a
// name may be extracted is decided on its code-page form: libs/common/entry_path.h.
#pragma once
#include <string>
#include <string_view>

namespace yz1 {

// Matches a whole entry name against a wildcard ('*' also spans '/', '?' one byte), ignoring
// ASCII case; '\' and '/' match each other. "*.*" matches every name, as on Windows.
bool wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace yz1
