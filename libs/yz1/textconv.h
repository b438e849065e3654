// Text at the library's boundary: command lines and paths come in the ANSI code page, names in
// the archive are UTF-8.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace yz1 {

std::string acp_to_utf8(std::string_view s);
// nullopt when some character has no equivalent in the code page.
std::optional<std::string> utf8_to_acp_exact(std::string_view s);
// Unrepresentable characters become '?', as Windows shows them.
std::string utf8_to_acp_lossy(std::string_view s);
bool acp_lead_byte(unsigned char c);
// Copies s into a fixed field of n bytes (with its terminating 0), never splitting a
// double-byte character.
void copy_field(char* dst, size_t n, std::string_view s);

}  // namespace yz1
