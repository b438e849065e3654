// lqr-arc under a real display (Xvfb): the Yz1 library's password prompt names the archive it
// asks for and asks again after a wrong password. Its screenshots are kept as test artifacts
// (the headless driver's lines, checked in lqr_arc_test.cpp, carry the same texts).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "file_util.h"
#include "process.h"
#include "temp_dir.h"
#include "xvfb.h"

namespace {

namespace fs = std::filesystem;
using lqrtest::OnPath;

const std::string kLqrArc = LQR_BUILD_DIR "/bin/lqr-arc";

TEST(LqrArcGui, PasswordPromptNamesTheArchiveAndAsksAgainWhenWrong) {
  if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(OnPath("xdotool")) << "xdotool is needed with Xvfb";
  ASSERT_TRUE(OnPath("import")) << "ImageMagick's import is needed with Xvfb";
  lqrtest::TempDir dir("lqr-arc-gui");
  const std::string prefix = (dir.path() / "prefix").string();
  lqrtest::WriteFile(dir.path() / "src" / "inside.txt", "protected");
  lqrtest::RunOptions pack(kLqrArc, {"--password", "s3cret", "-C", (dir.path() / "src").string(), "pack",
                                     (dir.path() / "LQRPack.yz1").string()},
                           {{"WINEPREFIX", prefix}, {"LQR_UI", "headless"}});
  ASSERT_EQ(0, lqrtest::Run(pack).exit_code);

  lqrtest::Xvfb x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  fs::path out = dir.path() / "out.txt";
  lqrtest::RunOptions list(kLqrArc, {"list", (dir.path() / "LQRPack.yz1").string()},
                           {{"DISPLAY", x.display()}, {"WINEPREFIX", prefix}, {"LSAN_OPTIONS", lqrtest::GuiLsanOptions()}});
  list.unset = {"LQR_UI", "LQR_UI_SCRIPT"};
  list.stdout_file = out;
  lqrtest::Child child(list);
  ASSERT_TRUE(child.started());

  // The first prompt asks for the archive by name.
  std::string first = x.WaitForWindow("^Password$");
  ASSERT_FALSE(first.empty()) << "no password prompt";
  fs::path shot = lqrtest::ArtifactsDir() / "lqr_arc_password.png";
  x.Screenshot(first, shot);
  EXPECT_TRUE(fs::exists(shot) && fs::file_size(shot) > 0) << shot;
  x.Shell("xdotool windowfocus --sync " + first + " type wrong");
  x.Key(first, "Return");

  // A wrong answer: a new prompt says so.
  std::string second;
  for (int i = 0; i < 300 && (second.empty() || second == first); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    second = x.WindowShown("^Password$") ? x.WaitForWindow("^Password$", 1) : "";
  }
  ASSERT_FALSE(second.empty() || second == first) << "no second prompt after a wrong password";
  fs::path wrong_shot = lqrtest::ArtifactsDir() / "lqr_arc_password_wrong.png";
  x.Screenshot(second, wrong_shot);
  EXPECT_TRUE(fs::exists(wrong_shot) && fs::file_size(wrong_shot) > 0) << wrong_shot;
  x.Shell("xdotool windowfocus --sync " + second + " type s3cret");
  x.Key(second, "Return");

  std::optional<int> code = child.Wait(30);
  ASSERT_TRUE(code.has_value()) << "lqr-arc did not end after the right password";
  EXPECT_EQ(0, *code);
  EXPECT_NE(std::string::npos, lqrtest::ReadFile(out).find(" inside.txt\n")) << lqrtest::ReadFile(out);
}

}  // namespace
