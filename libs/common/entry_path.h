// Whether an entry name read from an archive may become a path below the destination folder.
// The name is judged in the form that makes the path: its bytes in the code page, where a
// character of the stored name may have turned into a separator (U+00A5 becomes 0x5C under
// code page 932). Every archiver library calls this before it creates a folder or a file.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace arcnames {

// Longest full path a file may have: MAX_PATH less the terminating 0, in UTF-16 units.
constexpr size_t kMaxPathChars = 259;

enum class Separators {
  Slash,             // '/' alone separates components; a '\' in the name is refused
  SlashOrBackslash,  // both do (formats whose writers store Windows separators)
};

struct EntryPath {
  std::vector<std::string> parts;  // code-page components, in order; empty when refused
  const char* refusal = nullptr;   // why the name was refused, for messages
  bool ok() const { return refusal == nullptr; }
};

// Checks a name already in the code page (code_page 0: the ANSI one), double-byte aware: a
// trail byte 0x5C is part of its character, never a separator. Refused: an empty name or
// component, an absolute or drive-relative name, "." and "..", ':' (drives and streams),
// control characters and <>"|?*, a trailing dot or blank (Windows would drop it), a cut
// double-byte character, bytes the code page does not decode, device names (CON, COM1, ...),
// a component longer than 255 bytes.
//   check_entry_path("docs/a.txt")          => {"docs", "a.txt"}
//   check_entry_path("..\\x"), "a\\..\\b"   => refused (under Separators::Slash: a '\' itself is)
EntryPath check_entry_path(std::string_view cp_name, Separators separators = Separators::Slash,
                           unsigned code_page = 0);

// The code-page form of a UTF-8 name, only when it converts back to exactly the same name:
// nullopt for invalid UTF-8, a character the code page lacks, or one it maps to another
// character (U+00A5 to '\', U+203E to '~' under code page 932).
std::optional<std::string> exact_code_page_name(std::string_view utf8, unsigned code_page = 0);

// Both of the above for a name stored in UTF-8 with '/' between components.
EntryPath check_utf8_entry_path(std::string_view utf8, unsigned code_page = 0);

// Length of a full code-page path in UTF-16 units, as the file system counts it against
// kMaxPathChars.
size_t path_chars(std::string_view cp_path, unsigned code_page = 0);

// A name as it may be shown on a terminal or in a message: control characters (C0 and DEL;
// with utf8, also U+0080-U+009F) become \xNN or \u00NN, so that no escape sequence or line
// break reaches the screen. Other bytes stay as they are.
std::string printable_name(std::string_view name, bool utf8 = false);

}  // namespace arcnames
