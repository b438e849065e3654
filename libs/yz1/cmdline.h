// The command lines the main entry accepts:
//   verb [switches] "archive" ["base folder\"] [names | "@response file"]...
// Tokens are separated by blanks; double quotes group blanks into a token and are removed
// (a backslash never escapes). docs/yz1-format.md lists verbs and switches.
#pragma once
#include <functional>
#include <optional>
#include <variant>
#include <string>
#include <string_view>
#include <vector>

namespace yz1 {

struct Token {
  std::string text;
  bool quoted = false;
};

std::vector<Token> tokenize(std::string_view line);

struct Command {
  char verb = 0;                 // 'x', 'c', 't', 'l'; 0 when none was expected
  int level = -1;                // -c<n>: zstd level, 0 stores
  int preset = -1;               // -y<n>: 0 store, 1 fastest, 2 the -c level
  bool overwrite = false;        // -y
  bool quiet = false;            // -i: no per-entry lines in the output text
  int pack_paths = 1;            // -z<n>: 0 bare names, 1 paths relative to the base folder
  int extract_paths = 0;         // -x<n>: 0 with folders, 1 bare names
  uint64_t block_mib = 0;        // -b<n>: solid block size in MiB
  int key_cost = -1;             // -k<n>: key derivation cost, 0 lightest, 1 the default
  std::optional<std::string> password;  // -p<password>, code-page text
  std::string archive;
  std::string base_dir;          // ends with '\' when given
  std::vector<std::string> files;

  // The compression level packing uses.
  int effective_level() const;
};

struct CmdlineError {
  int code;
  std::string message;
};

// is_lead_byte tells double-byte lead bytes of the code page (a trailing '\' must be a real one);
// read_response returns a response file's bytes, or nullopt when it cannot be read.
// with_verb: the line starts with a verb (the main entry) or not (ExtractMem: archive, entry).
std::variant<Command, CmdlineError> parse_command(
    std::string_view line, bool with_verb, const std::function<bool(unsigned char)>& is_lead_byte,
    const std::function<std::optional<std::string>(const std::string&)>& read_response);

bool ends_with_backslash(std::string_view s, const std::function<bool(unsigned char)>& is_lead_byte);

}  // namespace yz1
