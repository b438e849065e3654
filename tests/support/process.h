// Runs a real program as a child process: its own environment additions, working folder,
// standard output and error captured, exit code, and a time limit after which it is killed.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lqrtest {

struct RunOptions {
  RunOptions(std::filesystem::path program, std::vector<std::string> args = {},
             std::map<std::string, std::string> env = {})
      : program(std::move(program)), args(std::move(args)), env(std::move(env)) {}

  std::filesystem::path program;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;  // set on top of this process's environment
  std::vector<std::string> unset;          // taken out of it
  std::filesystem::path work_dir;          // empty: this process's
  // Standard output goes to this file instead of being captured (programs left running).
  std::filesystem::path stdout_file;
  int timeout_seconds = 60;
};

struct RunResult {
  int exit_code = -1;  // -1 when the program did not exit by itself
  bool timed_out = false;
  long peak_rss_kib = 0;  // the program's own peak resident size, not its parent's other children
  std::string out, err;
  std::vector<std::string> lines() const;  // out, line by line
};

// Runs the program to its end.
RunResult Run(const RunOptions& options);

// A program left running while the test talks to it; killed if still running when the object goes.
class Child {
 public:
  explicit Child(const RunOptions& options);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  // The exit code once the program ended within the given time (-1 for a signal); nullopt if it
  // is still running.
  std::optional<int> Wait(int timeout_seconds);
  // Sends a signal (SIGTERM, SIGINT...) to the running program.
  void Signal(int signal);
  void Kill();

 private:
  pid_t pid_ = -1;
};

std::string ShellQuote(const std::string& s);
std::string Join(const std::vector<std::string>& lines);  // each line ended by "\n"

}  // namespace lqrtest
