// What a name must be to travel on an archiver command line at all, for the command-line
// harnesses' round trips.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace lqrfuzz {

// Text the code page carries unchanged, not ending inside a double-byte character (a name that
// is not breaks the round trip elsewhere: "\xF9" + "\\" is one character).
bool valid_acp(const std::string& s);

// Whether a name can travel as a quoted token: a C string, no quote to end it early, not read as
// a switch or as a response file (at a position where those are read), valid text.
bool sayable(const std::string& s, bool as_switch_position);

// The non-empty lines of a fuzzed field, one name each.
std::vector<std::string> name_lines(const std::string& field);

// The bytes of the file a Windows path names; none when it cannot be read.
std::optional<std::string> read_windows_file(const std::string& win);

}  // namespace lqrfuzz
