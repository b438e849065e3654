// lqr-prefix SUBCOMMAND ARGS...: dispatches through the command table.
#include <cstdio>
#include <cstring>

#include "codepage.h"
#include "commands.h"

namespace lqr_prefix {

namespace {
std::vector<Command>& table() {
  static std::vector<Command> t;  // filled by static initialisers, so built on first use
  return t;
}
}  // namespace

bool add_command(const Command& command) {
  table().push_back(command);
  return true;
}

const std::vector<Command>& commands() { return table(); }

int fail(DWORD error) {
  char text[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                           nullptr, error, 0, text, sizeof text, nullptr);
  std::string line = n ? to_utf8(std::string(text, n)) : "Error " + std::to_string(error) + ".";
  while (!line.empty() && (line.back() == ' ' || line.back() == '\n' || line.back() == '\r')) line.pop_back();
  std::fprintf(stderr, "%s\n", line.c_str());
  return 1;
}

int usage_error() { return fail(ERROR_INVALID_PARAMETER); }

std::string to_ansi(const std::string& utf8) { return winapi::utf8_to_ansi(utf8); }
std::string to_utf8(const std::string& ansi) { return winapi::ansi_to_utf8(ansi); }

}  // namespace lqr_prefix

int main(int argc, char** argv) {
  using namespace lqr_prefix;
  if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "help"))) {
    std::printf("usage:\n");
    for (const auto& c : commands()) std::printf("  lqr-prefix %s\n", c.usage);
    return 0;
  }
  if (argc < 2) return usage_error();
  for (const auto& c : commands())
    if (!std::strcmp(argv[1], c.name)) return c.run(Args(argv + 2, argv + argc));
  return usage_error();
}
