// The subcommands of lqr-prefix and the helpers they share.
#pragma once
#include <string>
#include <vector>

#include "windows.h"

namespace lqr_prefix {

using Args = std::vector<std::string>;  // UTF-8, the words after the subcommand's name

struct Command {
  const char* name;
  int (*run)(const Args& args);  // the exit code
  const char* usage;             // one line
};

// Adds a subcommand to the table; other files call it from a static initialiser:
//   static const bool added = lqr_prefix::add_command({"demo", run_demo, "demo"});
bool add_command(const Command& command);
const std::vector<Command>& commands();

// Prints the system's message for a Windows error as one line on stderr; returns exit code 1.
int fail(DWORD error);
// Wrong arguments: names what was wrong and prints the usage on stderr; returns kUsageExit.
constexpr int kUsageExit = 2;
int usage_error(const std::string& what);
int usage_error();

// Text between the command line and output (UTF-8) and the API (ANSI code page).
std::string to_ansi(const std::string& utf8);
std::string to_utf8(const std::string& ansi);

}  // namespace lqr_prefix
