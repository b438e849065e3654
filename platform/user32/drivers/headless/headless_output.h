// The headless driver's printed lines: one per event, UTF-8 on standard output.
#pragma once
#include <string>
#include <string_view>

namespace winapi::user32::headless {

// ANSI text -> "quoted UTF-8" with \\, \" and line breaks (\n; CRLF is one break) escaped,
// other control characters as \xHH.
std::string quote(std::string_view ansi);

// Writes one line and flushes it, so that a reader sees each event as it happens.
void print_line(const std::string& line);

}  // namespace winapi::user32::headless
