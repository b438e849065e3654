// Runs the real programs as processes on a fresh prefix: lqr-prefix to set the prefix up,
// lqr-updater from a start folder inside it, standard output collected line by line.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "file_util.h"
#include "process.h"
#include "temp_dir.h"

namespace apptest {

inline const std::string kBin = std::string(LQR_BUILD_DIR) + "/bin/";

using lqrtest::Join;
using lqrtest::ShellQuote;

struct Result {
  std::vector<std::string> lines;
  std::string err;
  int exit_code = -1;
};

// A prefix in a temporary folder, removed afterwards.
class TempPrefix {
 public:
  TempPrefix() : root_("lqr-app-e2e") {}
  std::filesystem::path prefix() const { return root() / "prefix"; }
  std::filesystem::path drive_c() const { return prefix() / "drive_c"; }
  const std::filesystem::path& root() const { return root_.path(); }

  // Runs a program with WINEPREFIX set and the given additions; a hang ends after 60 s.
  Result Run(const std::string& program, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& env, const std::filesystem::path& work_dir) const {
    lqrtest::RunOptions options(kBin + program, args, env);
    options.work_dir = work_dir;
    options.env["WINEPREFIX"] = prefix().string();
    lqrtest::RunResult r = lqrtest::Run(options);
    return Result{r.lines(), r.err, r.exit_code};
  }

  // lqr-prefix with the given words; true when it succeeded.
  bool Tool(const std::vector<std::string>& args) const {
    Result r = Run("lqr-prefix", args, {}, root());
    return r.exit_code == 0;
  }

  // A file below drive C (a relative path with "/" between its folders), with its folders.
  void Put(const std::string& relative, const std::string& bytes) const {
    lqrtest::WriteFile(drive_c() / relative, bytes);
  }

 private:
  lqrtest::TempDir root_;
};

}  // namespace apptest
