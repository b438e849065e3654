// The subcommands of lqr-prefix and the helpers they share.
#pragma once
#include <functional>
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

// Text between the command line and output (UTF-8) and the API (ANSI code page).
std::string to_ansi(const std::string& utf8);
std::string to_utf8(const std::string& ansi);

// A path from a call with the usual buffer contract (length on success, the size needed when the
// buffer is too small, 0 with the error set). False with the error set when the call fails.
bool path_from_call(std::string& out, const std::function<DWORD(LPSTR, DWORD)>& call);
// The Unix path (UTF-8) a Windows path (ANSI) leads to, through the prefix's drives.
bool unix_file_name(const std::string& windows_path, std::string& out);

}  // namespace lqr_prefix
