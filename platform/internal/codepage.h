// Conversions between the ANSI code page (program strings), UTF-8 (file names on disk, output)
// and UTF-16 (shell interfaces, comparisons).
#pragma once
#include <string>
#include <string_view>

namespace winapi {

unsigned ansi_code_page();  // HKLM\System\CurrentControlSet\Control\Nls\CodePage ACP; default 932

std::string ansi_to_utf8(std::string_view ansi);
std::string utf8_to_ansi(std::string_view utf8);  // unrepresentable characters become '?'
std::u16string ansi_to_utf16(std::string_view ansi);
std::string utf16_to_ansi(std::u16string_view wide);
std::u16string utf8_to_utf16(std::string_view utf8);
std::string utf16_to_utf8(std::u16string_view wide);

// Case-insensitive equality of two UTF-8 names, compared in UTF-16 with simple upper-casing
// (the way the file system compares names).
bool names_equal_ignoring_case(std::string_view utf8_a, std::string_view utf8_b);
// Upper-cased UTF-16 form used as the sort key of NTFS enumeration order.
std::u16string upcase_key(std::string_view utf8_name);

}  // namespace winapi
