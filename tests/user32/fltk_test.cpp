// The FLTK driver under Xvfb: real windows at the program's geometry, a modal message box, a
// click on Cancel that ends the program. A screenshot is kept under the build directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "probe_runner.h"

namespace {

const std::string kProbe = std::string(LQR_BUILD_DIR) + "/bin/lqr-ui-probe";

bool OnPath(const char* tool) {
  std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Output of a shell command run with DISPLAY set.
std::string Capture(const std::string& display, const std::string& cmd, int* status = nullptr) {
  std::string full = "DISPLAY=" + display + " " + cmd + " 2>/dev/null";
  FILE* p = popen(full.c_str(), "r");
  std::string out;
  char buf[512];
  size_t n;
  while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int st = p ? pclose(p) : -1;
  if (status) *status = st;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 3);
      execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr);
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Waits up to 30 s for a window whose title matches, returning its X id ("" when none came).
std::string WaitForWindow(const std::string& display, const std::string& title) {
  return Capture(display, "timeout 30 xdotool search --sync --onlyvisible --name '" + title + "' | head -n 1");
}

TEST(FltkDriver, RealWindowsUnderXvfb) {
  if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(OnPath("xdotool")) << "xdotool is needed with Xvfb";
  ASSERT_TRUE(OnPath("import")) << "ImageMagick's import is needed with Xvfb";
  Xvfb x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  probe::TempDir dir;

  // The probe runs in the background; its standard output goes to a file.
  std::string out = dir.path() + "/out.txt";
  pid_t probe_pid = fork();
  if (probe_pid == 0) {
    setenv("DISPLAY", x.display().c_str(), 1);
    unsetenv("LQR_UI");
    setenv("WINEPREFIX", (dir.path() + "/prefix").c_str(), 1);
    // Under the leak checker: fontconfig's caches are never freed, by design.
    const char* lsan = std::getenv("LSAN_OPTIONS");
    std::string options = std::string(lsan ? lsan : "") + (lsan && *lsan ? ":" : "") + "suppressions=" +
                          LQR_SOURCE_DIR + "/tests/user32/lsan.supp";
    setenv("LSAN_OPTIONS", options.c_str(), 1);
    if (!freopen(out.c_str(), "w", stdout)) _exit(126);
    execl(kProbe.c_str(), kProbe.c_str(), nullptr);
    _exit(127);
  }
  ASSERT_GT(probe_pid, 0);

  std::string main_window = WaitForWindow(x.display(), "^Probe Main$");
  ASSERT_FALSE(main_window.empty()) << "the main form never appeared";
  // The client area is the form's size less its frame and caption, where the form put it.
  std::string geometry = Capture(x.display(), "xdotool getwindowgeometry " + main_window);
  EXPECT_NE(geometry.find("Geometry: 436x123"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Position: 315,314"), std::string::npos) << geometry;

  std::filesystem::path artifacts = std::filesystem::path(LQR_BUILD_DIR) / "test-artifacts";
  std::filesystem::create_directories(artifacts);
  std::filesystem::path shot = artifacts / "fltk_probe_main.png";
  std::filesystem::remove(shot);
  Capture(x.display(), "import -window root " + probe::ShellQuote(shot.string()));
  EXPECT_TRUE(std::filesystem::exists(shot) && std::filesystem::file_size(shot) > 0) << shot;

  // Button1 (Message) at 348,32 opens a modal box; Return confirms it.
  Capture(x.display(), "xdotool mousemove --window " + main_window + " 385 44 click 1");
  std::string box = WaitForWindow(x.display(), "^Message$");
  ASSERT_FALSE(box.empty()) << "no message box";
  Capture(x.display(), "xdotool windowfocus --sync " + box + " key Return");
  for (int i = 0; i < 100 && !Capture(x.display(), "xdotool search --onlyvisible --name '^Message$'").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

  // Button5 (Cancel) at 248,72 closes the main form, which ends the program.
  Capture(x.display(), "xdotool mousemove --window " + main_window + " 285 84 click 1");
  int status = -1;
  pid_t done = 0;
  for (int i = 0; i < 300 && done == 0; ++i) {
    done = waitpid(probe_pid, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (done == 0) {
    kill(probe_pid, SIGKILL);
    waitpid(probe_pid, &status, 0);
    FAIL() << "the program did not end after Cancel";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream printed(out);
  std::string text((std::istreambuf_iterator<char>(printed)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "") << "the fltk driver prints nothing";
}

}  // namespace
