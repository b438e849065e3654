// GUI tests on a private X server: Xvfb started on a free display, windows found and clicked
// with xdotool, screenshots with ImageMagick's import.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace lqrtest {

// Whether a program of that name is on PATH.
bool OnPath(const char* tool);

class Xvfb {
 public:
  Xvfb();  // display() is "" when the server did not start
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  const std::string& display() const { return display_; }

  // Output of a shell command run on this display, without its trailing line ends.
  std::string Shell(const std::string& command, int* status = nullptr) const;
  // The X id of the first visible window whose title matches the pattern, waiting up to
  // timeout_seconds for it; "" when none came.
  std::string WaitForWindow(const std::string& title_pattern, int timeout_seconds = 30) const;
  // Whether a visible window's title matches the pattern now.
  bool WindowShown(const std::string& title_pattern) const;
  std::string Geometry(const std::string& window) const;
  // A left click at x,y of the window's client area.
  void Click(const std::string& window, int x, int y) const;
  void Key(const std::string& window, const std::string& key) const;
  // A PNG of a window ("root": the whole screen), replacing the file.
  void Screenshot(const std::string& window, const std::filesystem::path& file) const;

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// LSAN_OPTIONS for a GUI program run under the leak checker: what this process has, plus the
// suppressions for fontconfig's caches, which it never frees by design.
std::string GuiLsanOptions();

// Where GUI tests keep their screenshots: <build>/test-artifacts, made when missing.
std::filesystem::path ArtifactsDir();

}  // namespace lqrtest
