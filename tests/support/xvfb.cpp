/*
 * Starts a private Xvfb server and drives windows on it through shell commands that carry its
 * DISPLAY. The constructor learns the display number from the server itself, and the destructor
 * stops and reaps it. The window helpers run xdotool and import with timeouts; the free functions
 * give leak-checker options and the screenshot folder.
 */
#include "xvfb.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "process.h"

namespace lqrtest {

bool OnPath(const char* tool) {
  std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

Xvfb::Xvfb() {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // The server writes the display number it took to descriptor 3.
    dup2(fds[1], 3);
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr);
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c;
  while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

Xvfb::~Xvfb() {
  if (pid_ > 0) {
    // SIGTERM lets the server shut down; waitpid then reaps it.
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

std::string Xvfb::Shell(const std::string& command, int* status) const {
  // Standard error is discarded, so only standard output comes back.
  std::string full = "DISPLAY=" + display_ + " " + command + " 2>/dev/null";
  FILE* p = popen(full.c_str(), "r");
  std::string out;
  char buffer[512];
  size_t n;
  while (p && (n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  // status receives pclose's raw wait status, or -1 when popen failed.
  int st = p ? pclose(p) : -1;
  if (status) *status = st;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string Xvfb::WaitForWindow(const std::string& title_pattern, int timeout_seconds) const {
  // xdotool's search gives up at the first X error, which a window closing while it looks raises
  // (BadWindow): it searches again until the time is up.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "";
    // The time left goes to timeout in seconds with fractions, for example 2500 ms becomes
    // 2.500000; head keeps the first window id.
    std::string id = Shell("timeout " + std::to_string(left.count() / 1000.0) +
                           " xdotool search --sync --onlyvisible --name " + ShellQuote(title_pattern) + " | head -n 1");
    if (!id.empty()) return id;
    usleep(50 * 1000);
  }
}

bool Xvfb::WindowShown(const std::string& title_pattern) const {
  return !Shell("xdotool search --onlyvisible --name " + ShellQuote(title_pattern)).empty();
}

std::string Xvfb::Geometry(const std::string& window) const {
  return Shell("xdotool getwindowgeometry " + window);
}

void Xvfb::Click(const std::string& window, int x, int y) const {
  Shell("timeout 10 xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
        " click 1");
}

void Xvfb::Key(const std::string& window, const std::string& key) const {
  Shell("timeout 10 xdotool windowfocus --sync " + window + " key " + key);
}

void Xvfb::Screenshot(const std::string& window, const std::filesystem::path& file) const {
  std::error_code ignored;
  // The old file is removed first, so an existence check afterwards reflects this screenshot only.
  std::filesystem::remove(file, ignored);
  Shell("timeout 10 import -window " + window + " " + ShellQuote(file.string()));
}

std::string GuiLsanOptions() {
  const char* lsan = std::getenv("LSAN_OPTIONS");
  // An unset or empty LSAN_OPTIONS gets no leading ':'; "a=1" becomes
  // "a=1:suppressions=…/lsan.supp".
  return std::string(lsan ? lsan : "") + (lsan && *lsan ? ":" : "") + "suppressions=" + LQR_SOURCE_DIR +
         "/tests/support/lsan.supp";
}

std::filesystem::path ArtifactsDir() {
  std::filesystem::path dir = std::filesystem::path(LQR_BUILD_DIR) / "test-artifacts";
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace lqrtest
