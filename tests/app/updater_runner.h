// Runs the real programs as processes on a fresh prefix: lqr-prefix to set the prefix up,
// lqr-updater from a start folder inside it, standard output collected line by line.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixture.h"

namespace apptest {

inline const std::string kBin = std::string(LQR_BUILD_DIR) + "/bin/";

inline std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct Result {
  std::vector<std::string> lines;
  std::string err;
  int exit_code = -1;
};

inline std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// A prefix in a temporary folder, removed afterwards.
class TempPrefix {
 public:
  TempPrefix() : root_(MakeTempDir("lqr-app-e2e")) {}
  ~TempPrefix() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::filesystem::path prefix() const { return root_ / "prefix"; }
  std::filesystem::path drive_c() const { return prefix() / "drive_c"; }
  const std::filesystem::path& root() const { return root_; }

  // Runs a program with WINEPREFIX set and the given additions; a hang ends after 60 s.
  Result Run(const std::string& program, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& env, const std::filesystem::path& work_dir) const {
    std::string errfile = (root_ / "stderr.txt").string();
    std::string cmd = "cd " + ShellQuote(work_dir.string()) + " && env WINEPREFIX=" + ShellQuote(prefix().string());
    for (const auto& [k, v] : env) cmd += " " + k + "=" + ShellQuote(v);
    cmd += " timeout 60 " + ShellQuote(kBin + program);
    for (const auto& a : args) cmd += " " + ShellQuote(a);
    cmd += " 2>" + ShellQuote(errfile);
    Result r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) r.lines.push_back(line);
    std::ifstream e(errfile);
    r.err.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
    return r;
  }

  // lqr-prefix with the given words; true when it succeeded.
  bool Tool(const std::vector<std::string>& args) const {
    Result r = Run("lqr-prefix", args, {}, root_);
    return r.exit_code == 0;
  }

  // A file below drive C (a Unix-style relative path), with its folders.
  void Put(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path p = drive_c() / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace apptest
