// A fresh Windows prefix in a temporary folder: $WINEPREFIX points at it while the object lives
// and gets its earlier value back afterwards; the folder is then removed. The platform makes the
// prefix's layout on first use.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "temp_dir.h"

namespace lqrtest {

// Where the prefix lies in the temporary folder: in "<folder>/prefix", leaving room beside it for
// the test's own files, or the folder itself.
enum class PrefixAt { Subfolder, Folder };

class ScratchPrefix {
 public:
  // on_change is called after $WINEPREFIX changed, both ways: a process that switches prefixes
  // must forget what it cached about the old one.
  explicit ScratchPrefix(const std::string& stem = "lqr-test", PrefixAt at = PrefixAt::Subfolder,
                         std::function<void()> on_change = {});
  ~ScratchPrefix();
  ScratchPrefix(const ScratchPrefix&) = delete;
  ScratchPrefix& operator=(const ScratchPrefix&) = delete;

  // The temporary folder.
  const std::filesystem::path& root() const { return root_.path(); }
  const std::filesystem::path& prefix() const { return prefix_; }
  // The host folder behind C:.
  std::filesystem::path drive_c() const { return prefix_ / "drive_c"; }

 private:
  TempDir root_;
  std::filesystem::path prefix_;
  std::optional<std::string> previous_;
  std::function<void()> on_change_;
};

}  // namespace lqrtest
