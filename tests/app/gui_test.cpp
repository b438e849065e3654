// lqr-updater with the FLTK driver under Xvfb: the main window appears on the demo
// installation, a screenshot of it is kept under the build directory, Cancel ends the program
// and the start folder is tidied.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "updater_runner.h"

namespace {

bool OnPath(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

std::string Capture(const std::string& display, const std::string& cmd) {
  std::string full = "DISPLAY=" + display + " " + cmd + " 2>/dev/null";
  FILE* p = popen(full.c_str(), "r");
  std::string out;
  char buf[512];
  size_t n;
  while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (p) pclose(p);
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

TEST(UpdaterGui, MainWindowUnderXvfbAndCancel) {
  if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(OnPath("xdotool")) << "xdotool is needed with Xvfb";
  Xvfb x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  apptest::TempPrefix prefix;
  ASSERT_TRUE(prefix.Tool({"demo"}));
  std::filesystem::path start = prefix.drive_c() / "Patchkit";
  prefix.Put("Patchkit/LQRPack.yz1", "package");
  std::filesystem::create_directories(start / "Patchkit");

  std::string out = (prefix.root() / "out.txt").string();
  std::string program = apptest::kBin + "lqr-updater";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(start.c_str()) != 0) _exit(126);
    setenv("DISPLAY", x.display().c_str(), 1);
    unsetenv("LQR_UI");
    setenv("WINEPREFIX", prefix.prefix().c_str(), 1);
    if (!freopen(out.c_str(), "w", stdout)) _exit(126);
    execl(program.c_str(), program.c_str(), nullptr);
    _exit(127);
  }
  ASSERT_GT(pid, 0);

  std::string window = Capture(x.display(), "timeout 30 xdotool search --sync --onlyvisible --name "
                                            "'^Lumo-Q-Ray Ver3.0 rev0.4 Updater$' | head -n 1");
  if (window.empty()) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    FAIL() << "the main window never appeared";
  }
  std::string geometry = Capture(x.display(), "xdotool getwindowgeometry " + window);
  EXPECT_NE(geometry.find("Geometry: 436x123"), std::string::npos) << geometry;
  // The searching window was hidden before the main window came up.
  EXPECT_EQ(Capture(x.display(), "xdotool search --onlyvisible --name '^Lumo-Q-Ray Updater$'"), "");

  std::filesystem::path artifacts = std::filesystem::path(LQR_BUILD_DIR) / "test-artifacts";
  std::filesystem::create_directories(artifacts);
  std::filesystem::path shot = artifacts / "updater_main_window.png";
  std::filesystem::remove(shot);
  if (OnPath("import")) {
    Capture(x.display(), "import -window " + window + " " + apptest::ShellQuote(shot.string()));
    EXPECT_TRUE(std::filesystem::exists(shot) && std::filesystem::file_size(shot) > 0) << shot;
  }

  // Cancel (Button3) sits at 348,72, 75x25 in the client area.
  Capture(x.display(), "xdotool mousemove --window " + window + " 385 84 click 1");
  int status = -1;
  pid_t done = 0;
  for (int i = 0; i < 300 && done == 0; ++i) {
    done = waitpid(pid, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "the program did not end after Cancel";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(std::filesystem::exists(start / "LQRPack.yz1"));
  EXPECT_FALSE(std::filesystem::exists(start / "Patchkit"));
  EXPECT_TRUE(std::filesystem::exists(start));
}

}  // namespace
