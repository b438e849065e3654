// lqr-prefix attrib [+R|-R|+H|-H|+S|-S|+A|-A|+I|-I|+0xHEX|-0xHEX]... WINPATH|WINPATTERN
// Changes attribute bits; with no change asked for, prints the attributes as attrib does: letters
// in fixed columns (A, S, H, R, I), then the path. A pattern takes every file it matches (not
// folders, as attrib without /d); a plain path may also name a folder.
#include <cstdio>

#include "commands.h"

namespace lqr_prefix {
namespace {

struct Letter {
  char letter;
  DWORD bit;
};
const Letter kLetters[] = {{'R', FILE_ATTRIBUTE_READONLY}, {'H', FILE_ATTRIBUTE_HIDDEN}, {'S', FILE_ATTRIBUTE_SYSTEM},
                           {'A', FILE_ATTRIBUTE_ARCHIVE},  {'I', FILE_ATTRIBUTE_NOT_CONTENT_INDEXED}};

// "+R" -> set, FILE_ATTRIBUTE_READONLY; false when the word is not a change.
bool parse_change(const std::string& word, bool& set, DWORD& bits) {
  if (word.size() < 2 || (word[0] != '+' && word[0] != '-')) return false;
  set = word[0] == '+';
  std::string rest = word.substr(1);
  if (rest.size() == 1) {
    for (const auto& l : kLetters)
      if (std::toupper(static_cast<unsigned char>(rest[0])) == l.letter) {
        bits = l.bit;
        return true;
      }
    return false;
  }
  if (rest.size() < 3 || rest.size() > 10 || rest[0] != '0' || (rest[1] != 'x' && rest[1] != 'X')) return false;
  if (rest.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos) return false;
  bits = static_cast<DWORD>(std::stoul(rest.substr(2), nullptr, 16));
  return true;
}

char mark(DWORD attributes, DWORD bit, char letter) { return (attributes & bit) ? letter : ' '; }

void show(DWORD a, const std::string& path) {
  std::printf("%c    %c%c%c %c    %s\n", mark(a, FILE_ATTRIBUTE_ARCHIVE, 'A'), mark(a, FILE_ATTRIBUTE_SYSTEM, 'S'),
              mark(a, FILE_ATTRIBUTE_HIDDEN, 'H'), mark(a, FILE_ATTRIBUTE_READONLY, 'R'),
              mark(a, FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, 'I'), to_utf8(path).c_str());
}

// Shows or changes one entry; false with the last error set when that fails.
bool apply(const std::string& path, DWORD attributes, DWORD set_bits, DWORD clear_bits, bool change) {
  if (!change) {
    show(attributes, path);
    return true;
  }
  return SetFileAttributesA(path.c_str(), (attributes & ~clear_bits) | set_bits);
}

// "c:\t\*.txt" -> "c:\t\"; the folder part ends at the last backslash, slash or colon.
std::string folder_of(const std::string& pattern) {
  size_t end = pattern.size();
  while (end > 0) {
    char c = pattern[end - 1];
    if (c == '\\' || c == '/' || c == ':') break;
    end = static_cast<size_t>(CharPrevA(pattern.c_str(), pattern.c_str() + end) - pattern.c_str());
  }
  return pattern.substr(0, end);
}

int run_attrib(const Args& args) {
  if (args.empty()) return usage_error("attrib needs a path");
  DWORD set_bits = 0, clear_bits = 0;
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    bool set;
    DWORD bits;
    if (!parse_change(args[i], set, bits)) return usage_error("attrib: '" + args[i] + "' is not an attribute change");
    (set ? set_bits : clear_bits) |= bits;
  }
  const bool change = args.size() > 1;
  std::string path = to_ansi(args.back());
  if (path.find_first_of("*?") == std::string::npos) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return fail(GetLastError());
    return apply(path, attributes, set_bits, clear_bits, change) ? 0 : fail(GetLastError());
  }
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return fail(GetLastError());
  const std::string folder = folder_of(path);
  int matched = 0;
  DWORD error = ERROR_SUCCESS;
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    ++matched;
    if (!apply(folder + data.cFileName, data.dwFileAttributes, set_bits, clear_bits, change)) {
      error = GetLastError();
      break;
    }
  } while (FindNextFileA(find, &data));
  if (error == ERROR_SUCCESS && GetLastError() != ERROR_NO_MORE_FILES) error = GetLastError();
  FindClose(find);
  if (error != ERROR_SUCCESS) return fail(error);
  return matched ? 0 : fail(ERROR_FILE_NOT_FOUND);
}

const bool added = add_command({"attrib", run_attrib,
                                "attrib [+R|-R|+H|-H|+S|-S|+A|-A|+I|-I|+0xHEX|-0xHEX]... WINPATH|WINPATTERN"});

}  // namespace
}  // namespace lqr_prefix
