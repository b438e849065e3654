// The command line of lqr-arc, parsed, and the texts it needs in the system's code page.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace lqr_arc {

struct Request {
  std::string Command;               // list, extract, pack, remove, update, check, sfx, type
  std::string Archive;               // Windows path, ANSI code page
  std::vector<std::string> Files;    // as given, converted like the archive
  std::string BaseFolder;            // -C; empty = the current folder
  std::string Type = "auto";         // --type
  bool HasPassword = false;
  std::string Password;              // --password, ANSI code page
  bool HasUserOptions = false;
  std::string UserOptions;           // --user-options, verbatim
  std::vector<std::pair<std::string, std::string>> Options;  // --option NAME=VALUE, in order
  bool Overwrite = false;            // --overwrite, -y: the family's replace switch " -y"
  bool Verbose = false;
  bool Progress = false;
  bool Window = false;               // --window: a window is passed, so the library shows its own
  bool Version = false;              // --version: print it and do nothing else
};

// Thrown for a command line the tool cannot use; the text says what is wrong (UTF-8).
struct UsageError {
  std::string Text;
};

// Parses argv (UTF-8) with getopt_long (which reorders argv); UsageError on a bad command line.
// Sets help when --help was asked for; --version sets Version and needs nothing else.
Request ParseArgs(int argc, char** argv, bool& help);
extern const char* const HelpText;

// UTF-8 to the ANSI code page; UsageError when a character has no form there.
std::string ToAnsi(const std::string& utf8);
std::string ToUtf8(const std::string& ansi);
// A path as given: Unix paths (starting with "/") are reached through drive Z:.
std::string WindowsPath(const std::string& utf8);

}  // namespace lqr_arc
