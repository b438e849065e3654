// lqr-prefix dir WINPATTERN: one line per entry in enumeration order, "0x%08X<TAB>name".
#include <cstdio>

#include "commands.h"

namespace lqr_prefix {
namespace {

int run_dir(const Args& args) {
  if (args.size() != 1) return usage_error();
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(to_ansi(args[0]).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return fail(GetLastError());
  do {
    std::printf("0x%08X\t%s\n", static_cast<unsigned>(data.dwFileAttributes), to_utf8(data.cFileName).c_str());
  } while (FindNextFileA(find, &data));
  DWORD error = GetLastError();
  FindClose(find);
  return error == ERROR_NO_MORE_FILES ? 0 : fail(error);
}

const bool added = add_command({"dir", run_dir, "dir WINPATTERN"});

}  // namespace
}  // namespace lqr_prefix
