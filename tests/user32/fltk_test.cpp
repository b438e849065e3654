// The FLTK driver under Xvfb: real windows at the program's geometry, a modal message box, a
// click on Cancel that ends the program. A screenshot is kept under the build directory.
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

using lqrtest::OnPath;

const std::string kProbe = std::string(LQR_BUILD_DIR) + "/bin/lqr-ui-probe";

TEST(FltkDriver, RealWindowsUnderXvfb) {
  if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(OnPath("xdotool")) << "xdotool is needed with Xvfb";
  ASSERT_TRUE(OnPath("import")) << "ImageMagick's import is needed with Xvfb";
  lqrtest::Xvfb x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  lqrtest::TempDir dir("lqr-ui");

  // The probe runs in the background; its standard output goes to a file.
  std::filesystem::path out = dir.path() / "out.txt";
  lqrtest::RunOptions options(kProbe, {},
                              {{"DISPLAY", x.display()},
                               {"WINEPREFIX", (dir.path() / "prefix").string()},
                               {"LSAN_OPTIONS", lqrtest::GuiLsanOptions()}});
  options.unset = {"LQR_UI"};
  options.stdout_file = out;
  lqrtest::Child probe(options);
  ASSERT_TRUE(probe.started());

  std::string main_window = x.WaitForWindow("^Probe Main$");
  ASSERT_FALSE(main_window.empty()) << "the main form never appeared";
  // The client area is the form's size less its frame and caption, where the form put it.
  std::string geometry = x.Geometry(main_window);
  EXPECT_NE(geometry.find("Geometry: 436x123"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Position: 315,314"), std::string::npos) << geometry;

  std::filesystem::path shot = lqrtest::ArtifactsDir() / "fltk_probe_main.png";
  x.Screenshot("root", shot);
  EXPECT_TRUE(std::filesystem::exists(shot) && std::filesystem::file_size(shot) > 0) << shot;

  // Button1 (Message) at 348,32 opens a modal box; Return confirms it.
  x.Click(main_window, 385, 44);
  std::string box = x.WaitForWindow("^Message$");
  ASSERT_FALSE(box.empty()) << "no message box";
  std::filesystem::path box_shot = lqrtest::ArtifactsDir() / "fltk_probe_message.png";
  x.Screenshot(box, box_shot);
  EXPECT_TRUE(std::filesystem::exists(box_shot) && std::filesystem::file_size(box_shot) > 0) << box_shot;
  x.Key(box, "Return");
  for (int i = 0; i < 100 && x.WindowShown("^Message$"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

  // Button5 (Cancel) at 248,72 closes the main form, which ends the program.
  x.Click(main_window, 285, 84);
  std::optional<int> code = probe.Wait(30);
  ASSERT_TRUE(code.has_value()) << "the program did not end after Cancel";
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(lqrtest::ReadFile(out), "") << "the fltk driver prints nothing";
}

}  // namespace
