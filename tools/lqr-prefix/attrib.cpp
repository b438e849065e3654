// lqr-prefix attrib [+R|-R|+H|-H|+S|-S|+A|-A|+I|-I|+0xHEX|-0xHEX]... [WINPATH|WINPATTERN] [/s [/d]]
// Changes attribute bits; with no change asked for, prints the attributes as attrib does: letters
// in fixed columns (A, S, H, R, I), then the path. A pattern takes every file it matches, and with
// /d the folders too; a plain path may also name a folder. /s looks for the last name (a pattern
// or not) in the folder and in every folder below it. No path is every file of the current folder.
#include <cstdio>
#include <string>
#include <vector>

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

struct Selection {
  DWORD set_bits = 0, clear_bits = 0;
  bool change = false;
  bool subfolders = false;  // /s: the pattern in the folder and in every folder below it
  bool folders = false;     // /d: folders that match are taken too
};

// Shows or changes the entries of folder matching pattern, then (with /s) those below; counts
// what it took. ERROR_SUCCESS, or the error that stopped it.
DWORD walk(const std::string& folder, const std::string& pattern, const Selection& s, int& matched) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + pattern).c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    DWORD error = ERROR_SUCCESS;
    do {
      std::string name = data.cFileName;
      if (name == "." || name == "..") continue;
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !s.folders) continue;
      ++matched;
      if (!apply(folder + name, data.dwFileAttributes, s.set_bits, s.clear_bits, s.change)) {
        error = GetLastError();
        break;
      }
    } while (FindNextFileA(find, &data));
    if (error == ERROR_SUCCESS && GetLastError() != ERROR_NO_MORE_FILES) error = GetLastError();
    FindClose(find);
    if (error != ERROR_SUCCESS) return error;
  } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
    return GetLastError();
  }
  if (!s.subfolders) return ERROR_SUCCESS;
  std::vector<std::string> below;
  find = FindFirstFileA((folder + "*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return ERROR_SUCCESS;
  do {
    std::string name = data.cFileName;
    // Links to folders are not followed: one could lead back up and never end.
    if (name != "." && name != ".." && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      below.push_back(name);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  for (const std::string& name : below) {
    DWORD error = walk(folder + name + "\\", pattern, s, matched);
    if (error != ERROR_SUCCESS) return error;
  }
  return ERROR_SUCCESS;
}

int run_attrib(const Args& args) {
  Selection s;
  std::string path = "*";  // no path: every file of the current folder, as attrib does
  bool has_path = false;
  for (const std::string& word : args) {
    bool set;
    DWORD bits;
    if (word == "/s" || word == "/S") {
      s.subfolders = true;
    } else if (word == "/d" || word == "/D") {
      s.folders = true;
    } else if (parse_change(word, set, bits)) {
      (set ? s.set_bits : s.clear_bits) |= bits;
      s.change = true;
    } else if (!has_path && !word.empty() && word[0] != '+' && word[0] != '-' && word[0] != '/') {
      path = to_ansi(word);
      has_path = true;
    } else {
      return usage_error("attrib: '" + word + "' is not an attribute change, /s, /d or a path");
    }
  }
  if (s.folders && !s.subfolders && !has_path) return usage_error("attrib: /d needs /s or a path");
  if (!has_path) {  // shown with the folder's full path, as attrib shows it
    char current[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(sizeof current, current);
    if (n == 0 || n >= sizeof current) return fail(n ? ERROR_FILENAME_EXCED_RANGE : GetLastError());
    path = std::string(current, n) + (current[n - 1] == '\\' ? "*" : "\\*");
  }
  if (!s.subfolders && path.find_first_of("*?") == std::string::npos) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return fail(GetLastError());
    return apply(path, attributes, s.set_bits, s.clear_bits, s.change) ? 0 : fail(GetLastError());
  }
  const std::string folder = folder_of(path);
  int matched = 0;
  DWORD error = walk(folder, path.substr(folder.size()), s, matched);
  if (error != ERROR_SUCCESS) return fail(error);
  return matched ? 0 : fail(ERROR_FILE_NOT_FOUND);
}

const bool added = add_command({"attrib", run_attrib,
                                "attrib [+R|-R|+H|-H|+S|-S|+A|-A|+I|-I|+0xHEX|-0xHEX]... [WINPATH|WINPATTERN] [/s [/d]]"});

}  // namespace
}  // namespace lqr_prefix
