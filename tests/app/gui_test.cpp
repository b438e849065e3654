// lqr-updater with the FLTK driver under Xvfb: the main window appears on the demo
// installation, a screenshot of it is kept under the build directory, Cancel ends the program
// and the start folder is tidied; Browse opens the folder tree, which the keyboard drives.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "process.h"
#include "updater_runner.h"
#include "xvfb.h"

namespace {

using lqrtest::OnPath;

TEST(UpdaterGui, MainWindowUnderXvfbAndCancel) {
  if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(OnPath("xdotool")) << "xdotool is needed with Xvfb";
  lqrtest::Xvfb x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  apptest::TempPrefix prefix;
  ASSERT_TRUE(prefix.Tool({"demo"}));
  std::filesystem::path start = prefix.drive_c() / "Patchkit";
  prefix.Put("Patchkit/LQRPack.yz1", "package");
  std::filesystem::create_directories(start / "Patchkit");

  lqrtest::RunOptions options(apptest::kBin + "lqr-updater", {},
                              {{"DISPLAY", x.display()},
                               {"WINEPREFIX", prefix.prefix().string()},
                               {"LSAN_OPTIONS", lqrtest::GuiLsanOptions()}});
  options.unset = {"LQR_UI"};
  options.work_dir = start;
  options.stdout_file = prefix.root() / "out.txt";
  lqrtest::Child updater(options);
  ASSERT_TRUE(updater.started());

  std::string window = x.WaitForWindow("^Lumo-Q-Ray Ver3.0 rev0.4 Updater$");
  ASSERT_FALSE(window.empty()) << "the main window never appeared";
  std::string geometry = x.Geometry(window);
  EXPECT_NE(geometry.find("Geometry: 436x123"), std::string::npos) << geometry;
  // The searching window was hidden before the main window came up.
  EXPECT_FALSE(x.WindowShown("^Lumo-Q-Ray Updater$"));

  std::filesystem::path shot = lqrtest::ArtifactsDir() / "updater_main_window.png";
  std::filesystem::remove(shot);
  if (OnPath("import")) {
    x.Screenshot(window, shot);
    EXPECT_TRUE(std::filesystem::exists(shot) && std::filesystem::file_size(shot) > 0) << shot;
  }

  // Cancel (Button3) sits at 348,72, 75x25 in the client area.
  x.Click(window, 385, 84);
  std::optional<int> code = updater.Wait(30);
  ASSERT_TRUE(code.has_value()) << "the program did not end after Cancel";
  EXPECT_EQ(*code, 0);
  EXPECT_FALSE(std::filesystem::exists(start / "LQRPack.yz1"));
  EXPECT_FALSE(std::filesystem::exists(start / "Patchkit"));
  EXPECT_TRUE(std::filesystem::exists(start));
}

TEST(UpdaterGui, BrowseWithTheKeyboard) {
  if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(OnPath("xdotool")) << "xdotool is needed with Xvfb";
  lqrtest::Xvfb x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  apptest::TempPrefix prefix;
  ASSERT_TRUE(prefix.Tool({"demo"}));
  // The first folder of drive C in the file system's order, and nothing to update in it.
  std::filesystem::create_directories(prefix.drive_c() / "AAA");
  std::filesystem::path start = prefix.drive_c() / "Start";
  std::filesystem::create_directories(start);

  lqrtest::RunOptions options(apptest::kBin + "lqr-updater", {},
                              {{"DISPLAY", x.display()},
                               {"WINEPREFIX", prefix.prefix().string()},
                               {"LSAN_OPTIONS", lqrtest::GuiLsanOptions()}});
  options.unset = {"LQR_UI"};
  options.work_dir = start;
  options.stdout_file = prefix.root() / "out.txt";
  lqrtest::Child updater(options);
  ASSERT_TRUE(updater.started());

  std::string window = x.WaitForWindow("^Lumo-Q-Ray Ver3.0 rev0.4 Updater$");
  ASSERT_FALSE(window.empty()) << "the main window never appeared";
  // Browse (Button1) sits at 348,32, 75x25 in the client area.
  x.Click(window, 385, 44);
  std::string dialog = x.WaitForWindow("^Browse For Folder$");
  ASSERT_FALSE(dialog.empty()) << "the folder dialog never appeared";
  // My Computer is selected: open it, go down to drive C, open it, down to its first folder.
  for (const char* key : {"Right", "Down", "Right", "Down"}) x.Key(dialog, key);
  std::filesystem::path shot = lqrtest::ArtifactsDir() / "updater_browse_dialog.png";
  if (OnPath("import")) {
    x.Screenshot(dialog, shot);
    EXPECT_TRUE(std::filesystem::exists(shot) && std::filesystem::file_size(shot) > 0) << shot;
  }
  x.Key(dialog, "Return");
  for (int i = 0; i < 50 && x.WindowShown("^Browse For Folder$"); ++i) x.Shell("sleep 0.1");
  EXPECT_FALSE(x.WindowShown("^Browse For Folder$"));

  // Edit1 now holds C:\AAA, which holds no installation: Update says so.
  x.Click(window, 285, 84);
  std::string message = x.WaitForWindow("^Message$", 15);
  ASSERT_FALSE(message.empty()) << "Update showed no message";
  x.Key(message, "Return");
  x.Click(window, 385, 84);
  std::optional<int> code = updater.Wait(30);
  ASSERT_TRUE(code.has_value()) << "the program did not end after Cancel";
  EXPECT_EQ(*code, 0);
}

}  // namespace
