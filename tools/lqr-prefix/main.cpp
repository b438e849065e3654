// lqr-prefix SUBCOMMAND ARGS...: dispatches through the command table.
#include <cstdio>
#include <cstring>

#include "commands.h"

namespace lqr_prefix {

namespace {
// Entries, and so the usage lines, come in the order the files' initialisers run, which the
// language leaves open between files.
std::vector<Command>& table() {
  static std::vector<Command> t;  // filled by static initialisers, so built on first use
  return t;
}
}  // namespace

// Returns true only so that a namespace-scope const bool can hold the call, which makes
// registration run before main.
bool add_command(const Command& command) {
  table().push_back(command);
  return true;
}

const std::vector<Command>& commands() { return table(); }

int fail(DWORD error) {
  char text[512];
  // Language 0 lets the system choose. With the width mask the message's own line breaks are
  // dropped, and the loop below trims whatever still trails.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                           nullptr, error, 0, text, sizeof text, nullptr);
  // A code with no system message prints as "Error 1234.".
  std::string line = n ? to_utf8(std::string(text, n)) : "Error " + std::to_string(error) + ".";
  while (!line.empty() && (line.back() == ' ' || line.back() == '\n' || line.back() == '\r')) line.pop_back();
  std::fprintf(stderr, "%s\n", line.c_str());
  return 1;
}

namespace {
void print_usage(FILE* out) {
  std::fprintf(out, "usage:\n");
  for (const auto& c : commands()) std::fprintf(out, "  lqr-prefix %s\n", c.usage);
  std::fprintf(out, "The prefix is $WINEPREFIX, or ~/.wine when unset (see docs/prefix.md).\n");
}
}  // namespace

// Prints the problem and then the full usage to stderr, and returns kUsageExit, which callers pass
// on as the exit status in place of fail's 1.
int usage_error(const std::string& what) {
  std::fprintf(stderr, "lqr-prefix: %s\n", what.c_str());
  print_usage(stderr);
  return kUsageExit;
}


namespace {
// Through UTF-16, as a Windows program converts; what the target code page cannot hold becomes
// its default character ('?'), and bytes that are not valid in the source become U+FFFD.
std::string convert(UINT from, UINT to, const std::string& text) {
  // Empty text comes back at once, because a zero length makes the conversion calls fail; on any
  // later failure the input also comes back unconverted.
  if (text.empty()) return text;
  int n = static_cast<int>(text.size());
  int wide_length = MultiByteToWideChar(from, 0, text.data(), n, nullptr, 0);
  if (wide_length <= 0) return text;
  std::u16string wide(static_cast<size_t>(wide_length), u'\0');
  MultiByteToWideChar(from, 0, text.data(), n, wide.data(), wide_length);
  int length = WideCharToMultiByte(to, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return text;
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(to, 0, wide.data(), wide_length, out.data(), length, nullptr, nullptr);
  return out;
}
}  // namespace

std::string to_ansi(const std::string& utf8) { return convert(CP_UTF8, CP_ACP, utf8); }
std::string to_utf8(const std::string& ansi) { return convert(CP_ACP, CP_UTF8, ansi); }

}  // namespace lqr_prefix

int main(int argc, char** argv) {
  using namespace lqr_prefix;
  if (argc < 2) return usage_error("no command given");
  if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
    print_usage(stdout);
    return 0;
  }
  for (const auto& c : commands())
    if (!std::strcmp(argv[1], c.name)) return c.run(Args(argv + 2, argv + argc));
  return usage_error(std::string("unknown command '") + argv[1] + "'");
}
