// lqr-prefix attrib [+R|-R|+H|-H|+S|-S|+A|-A|+0xHEX|-0xHEX]... WINPATH
// Changes attribute bits; with no change asked for, prints "0x%08X<TAB>WINPATH".
#include <cstdio>

#include "commands.h"

namespace lqr_prefix {
namespace {

// "+R" -> set, FILE_ATTRIBUTE_READONLY; false when the word is not a change.
bool parse_change(const std::string& word, bool& set, DWORD& bits) {
  if (word.size() < 2 || (word[0] != '+' && word[0] != '-')) return false;
  set = word[0] == '+';
  std::string rest = word.substr(1);
  if (rest.size() == 1) {
    switch (rest[0]) {
      case 'R': case 'r': bits = FILE_ATTRIBUTE_READONLY; return true;
      case 'H': case 'h': bits = FILE_ATTRIBUTE_HIDDEN; return true;
      case 'S': case 's': bits = FILE_ATTRIBUTE_SYSTEM; return true;
      case 'A': case 'a': bits = FILE_ATTRIBUTE_ARCHIVE; return true;
      default: return false;
    }
  }
  if (rest.size() < 3 || rest.size() > 10 || rest[0] != '0' || (rest[1] != 'x' && rest[1] != 'X')) return false;
  if (rest.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos) return false;
  bits = static_cast<DWORD>(std::stoul(rest.substr(2), nullptr, 16));
  return true;
}

int run_attrib(const Args& args) {
  if (args.empty()) return usage_error();
  DWORD set_bits = 0, clear_bits = 0;
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    bool set;
    DWORD bits;
    if (!parse_change(args[i], set, bits)) return usage_error();
    (set ? set_bits : clear_bits) |= bits;
  }
  std::string path = to_ansi(args.back());
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return fail(GetLastError());
  if (args.size() == 1) {
    std::printf("0x%08X\t%s\n", static_cast<unsigned>(attributes), args.back().c_str());
    return 0;
  }
  DWORD wanted = (attributes & ~clear_bits) | set_bits;
  if (!SetFileAttributesA(path.c_str(), wanted)) return fail(GetLastError());
  return 0;
}

const bool added = add_command({"attrib", run_attrib, "attrib [+R|-R|+H|-H|+S|-S|+A|-A|+0xHEX|-0xHEX]... WINPATH"});

}  // namespace
}  // namespace lqr_prefix
