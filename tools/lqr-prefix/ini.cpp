// lqr-prefix ini get FILE SECTION KEY [DEFAULT] | ini set FILE SECTION KEY VALUE
// A get of a key that is not there (or of a file that is not there) fails, as reg query does,
// unless a DEFAULT is given: then the default is printed.
#include <cstdio>

#include "commands.h"

namespace lqr_prefix {
namespace {

// The value, or the default when the key is missing; grows the buffer until the value fits.
std::string read_value(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& def) {
  std::vector<char> buffer(4096);
  for (;;) {
    auto size = static_cast<DWORD>(buffer.size());
    DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), def.c_str(), buffer.data(), size, file.c_str());
    if (n + 1 < size) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 4);  // the value was cut: ask again with room for it
  }
}

int run_get(const Args& args) {
  std::string file = to_ansi(args[1]), section = to_ansi(args[2]), key = to_ansi(args[3]);
  if (args.size() == 5) {
    std::printf("%s\n", to_utf8(read_value(file, section, key, to_ansi(args[4]))).c_str());
    return 0;
  }
  // No value can equal two different defaults, so both coming back means the key is missing.
  std::string first = read_value(file, section, key, "\x01" "a");
  if (first == "\x01" "a" && read_value(file, section, key, "\x01" "b") == "\x01" "b") return fail(ERROR_FILE_NOT_FOUND);
  std::printf("%s\n", to_utf8(first).c_str());
  return 0;
}

int run_set(const Args& args) {
  if (!WritePrivateProfileStringA(to_ansi(args[2]).c_str(), to_ansi(args[3]).c_str(), to_ansi(args[4]).c_str(),
                                  to_ansi(args[1]).c_str()))
    return fail(GetLastError());
  return 0;
}

int run_ini(const Args& args) {
  if (args.empty()) return usage_error("ini needs get or set");
  if (args[0] == "get") {
    if (args.size() < 4 || args.size() > 5) return usage_error("ini get takes FILE SECTION KEY [DEFAULT]");
    return run_get(args);
  }
  if (args[0] == "set") {
    if (args.size() != 5) return usage_error("ini set takes FILE SECTION KEY VALUE");
    return run_set(args);
  }
  return usage_error("ini: unknown action '" + args[0] + "'");
}

const bool added = add_command({"ini", run_ini, "ini get FILE SECTION KEY [DEFAULT] | ini set FILE SECTION KEY VALUE"});

}  // namespace
}  // namespace lqr_prefix
