// lqr-prefix dir WINPATH: one line per entry in enumeration order, "0x%08X<TAB>name". A folder
// (with or without a trailing backslash, "c:\" included) lists what is in it, as cmd's dir does;
// anything else is taken as a pattern.
#include <cstdio>

#include "commands.h"

namespace lqr_prefix {
namespace {

bool has_wildcard(const std::string& path) { return path.find_first_of("*?") != std::string::npos; }

// "c:\t" and "c:\t\" (a folder) -> "c:\t\*"; patterns and files stay as they are.
std::string pattern_for(const std::string& path) {
  if (has_wildcard(path)) return path;
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return path;
  std::string pattern = path;
  if (pattern.empty() || (pattern.back() != '\\' && pattern.back() != '/')) pattern += '\\';
  return pattern + '*';
}

int run_dir(const Args& args) {
  if (args.size() != 1) return usage_error("dir takes one Windows path or pattern");
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(pattern_for(to_ansi(args[0])).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return fail(GetLastError());
  do {
    std::printf("0x%08X\t%s\n", static_cast<unsigned>(data.dwFileAttributes), to_utf8(data.cFileName).c_str());
  } while (FindNextFileA(find, &data));
  DWORD error = GetLastError();
  FindClose(find);
  return error == ERROR_NO_MORE_FILES ? 0 : fail(error);
}

const bool added = add_command({"dir", run_dir, "dir WINPATH|WINPATTERN          entries as 0xATTRIBUTES<TAB>name"});

}  // namespace
}  // namespace lqr_prefix
