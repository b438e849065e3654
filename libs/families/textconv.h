// Text at the library's boundary: command lines, paths and listed names are in the ANSI code
// page; archives store UTF-8 or UTF-16 names (libarchive hands them over as UTF-8).
#pragma once
#include <string>
#include <string_view>

namespace arcfam {

std::string acp_to_utf8(std::string_view s);
// Characters the code page lacks become '?'.
std::string utf8_to_acp_lossy(std::string_view s);
// Copies s into a fixed field of n bytes (with its terminating 0), never splitting a
// double-byte character.
void copy_field(char* dst, size_t n, std::string_view s);

}  // namespace arcfam
