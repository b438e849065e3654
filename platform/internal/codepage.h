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
// As utf8_to_utf16, but a byte that starts no valid sequence stands for itself (U+0080-U+00FF)
// instead of becoming U+FFFD: text that is not quite UTF-8 keeps every character.
std::u16string utf8_to_utf16_keeping_bytes(std::string_view utf8);

// Case-insensitive equality of two UTF-8 names, compared in UTF-16 with simple upper-casing
// (the way the file system compares names).
bool names_equal_ignoring_case(std::string_view utf8_a, std::string_view utf8_b);
// Upper-cased UTF-16 form used as the sort key of NTFS enumeration order.
std::u16string upcase_key(std::string_view utf8_name);

// Forgets the cached ANSI code page (tests switch prefixes between cases).
void reset_code_page_cache();

// Simple one-to-one case mapping of a UTF-16 code unit.
char16_t upcase_char(char16_t c);
char16_t lowcase_char(char16_t c);

// Code page of a CP_* constant or a number; 0 when the code page is not supported.
unsigned resolve_code_page(unsigned code_page);
bool is_lead_byte(unsigned code_page, unsigned char byte);

// Conversions with an explicit (resolved) code page. decode fails (returns false) on invalid
// input only when strict; otherwise invalid input becomes the code page's default character.
bool decode(unsigned code_page, std::string_view bytes, std::u16string& out, bool strict);
// Unrepresentable characters become default_char (one or two bytes); used_default reports it.
// With strict, fails instead (invalid UTF-16 for UTF-8).
bool encode(unsigned code_page, std::u16string_view wide, std::string& out, std::string_view default_char,
            bool* used_default, bool strict);

}  // namespace winapi
