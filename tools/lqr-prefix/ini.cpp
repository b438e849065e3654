// lqr-prefix ini get FILE SECTION KEY [DEFAULT] | ini set FILE SECTION KEY VALUE
#include <cstdio>

#include "commands.h"

namespace lqr_prefix {
namespace {

int run_get(const Args& args) {
  std::string file = to_ansi(args[1]), section = to_ansi(args[2]), key = to_ansi(args[3]);
  std::string def = args.size() == 5 ? to_ansi(args[4]) : std::string();
  std::vector<char> buffer(4096);
  for (;;) {
    auto size = static_cast<DWORD>(buffer.size());
    DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), def.c_str(), buffer.data(), size, file.c_str());
    if (n + 1 < size) {
      std::printf("%s\n", to_utf8(std::string(buffer.data(), n)).c_str());
      return 0;
    }
    buffer.resize(buffer.size() * 4);  // the value was cut: ask again with room for it
  }
}

int run_ini(const Args& args) {
  if (args.size() >= 4 && args.size() <= 5 && args[0] == "get") return run_get(args);
  if (args.size() == 5 && args[0] == "set") {
    if (!WritePrivateProfileStringA(to_ansi(args[2]).c_str(), to_ansi(args[3]).c_str(), to_ansi(args[4]).c_str(),
                                    to_ansi(args[1]).c_str()))
      return fail(GetLastError());
    return 0;
  }
  return usage_error();
}

const bool added = add_command({"ini", run_ini, "ini get FILE SECTION KEY [DEFAULT] | ini set FILE SECTION KEY VALUE"});

}  // namespace
}  // namespace lqr_prefix
