// The Yz1 library's own progress window, through lqr-arc --window: what the headless driver
// prints, Cancel, silence with -i, and one look at the window drawn by FLTK under Xvfb.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "file_util.h"
#include "process.h"
#include "temp_dir.h"
#include "xvfb.h"

namespace {

namespace fs = std::filesystem;

using lqrtest::Tree;
using lqrtest::WriteFile;

class ProgressWindow : public ::testing::Test {
 protected:
  lqrtest::RunOptions options(const std::vector<std::string>& args, const std::string& script = "") {
    lqrtest::RunOptions o(LQR_BUILD_DIR "/bin/lqr-arc", args,
                          {{"WINEPREFIX", (dir_ / "prefix").string()}, {"LQR_UI", "headless"}, {"LQR_UI_SCRIPT", script}});
    o.work_dir = dir_;
    return o;
  }
  lqrtest::RunResult run(const std::vector<std::string>& args, const std::string& script = "") {
    return lqrtest::Run(options(args, script));
  }
  // A few files, one of them over a MiB so that progress is reported inside it.
  fs::path make_source() {
    fs::path src = dir_ / "src";
    std::string big(3 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 13);
    WriteFile(src / "big.bin", big);
    WriteFile(src / "docs" / "readme.txt", "hello\r\n");
    WriteFile(src / "docs" / "notes.txt", "notes\r\n");
    return src;
  }

  lqrtest::TempDir temp_{"lqr-arc-window"};
  const fs::path dir_ = temp_.path();
};

// Stray temporary files of the library ("~yz1....tmp") anywhere below root.
std::vector<std::string> temporaries(const fs::path& root) {
  std::vector<std::string> found;
  if (!fs::exists(root)) return found;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.path().filename().string().rfind("~yz1", 0) == 0) found.push_back(e.path().string());
  return found;
}

TEST_F(ProgressWindow, HeadlessLinesAroundTheWork) {
  fs::path src = make_source();
  lqrtest::RunResult packed = run({"pack", "--window", "-C", src.string(), (dir_ / "pack.yz1").string()});
  ASSERT_EQ(0, packed.exit_code) << packed.err;
  EXPECT_EQ("show Progress \"Packing pack.yz1\"\nhide Progress\n", packed.out);

  struct Row {
    const char* what;
    std::vector<std::string> flags;
    std::string script;
    std::string printed;
    bool extracted;  // every file written; otherwise none
  } rows[] = {
      {"a window: the progress window opens and closes around the work", {"--window"}, "",
       "show Progress \"Extracting pack.yz1\"\nhide Progress\n", true},
      {"no window: the library works silently", {}, "", "", true},
      {"-i (the caller shows progress): no window", {"--window", "--progress"}, "", "", true},
      {"Cancel stops the work: nothing written, nothing half-written", {"--window"}, "click Cancel",
       "show Progress \"Extracting pack.yz1\"\nhide Progress\n", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::path out = dir_ / "out";
    fs::remove_all(out);
    std::vector<std::string> args = {"extract"};
    args.insert(args.end(), row.flags.begin(), row.flags.end());
    args.insert(args.end(), {"-C", out.string(), (dir_ / "pack.yz1").string()});
    lqrtest::RunResult r = run(args, row.script);
    EXPECT_EQ(row.printed, r.out);
    if (row.extracted) {
      EXPECT_EQ(0, r.exit_code) << r.err;
      EXPECT_EQ(Tree(src), Tree(out));
    } else {
      EXPECT_EQ(1, r.exit_code);
      EXPECT_NE(std::string::npos, r.err.find("32800")) << r.err;
      for (const auto& [name, bytes] : Tree(out)) EXPECT_EQ('/', name.back()) << name << " was written";
    }
    EXPECT_EQ(std::vector<std::string>{}, temporaries(out));
  }
}

// The window as FLTK draws it, kept as a test artifact. The library is held in the middle of its
// work by a named pipe among the files it packs: it opens the pipe after the first files and
// waits there until the test writes to it.
TEST_F(ProgressWindow, DrawnUnderXvfb) {
  if (!lqrtest::OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(lqrtest::OnPath("xdotool")) << "xdotool is needed with Xvfb";
  lqrtest::Xvfb x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  fs::path src = make_source();
  WriteFile(src / "z-more.bin", std::string(2 << 20, 'z'));
  fs::path pipe = src / "m-pipe.dat";
  ASSERT_EQ(0, mkfifo(pipe.c_str(), 0644));

  // The library chooses the files itself, so it takes the pipe too.
  lqrtest::RunOptions o = options({"pack", "--window", "--option", "PackFilter=pfArchiver", "-C", src.string(),
                                   (dir_ / "pack.yz1").string()});
  o.env.erase("LQR_UI");
  o.unset = {"LQR_UI"};
  o.env["DISPLAY"] = x.display();
  o.env["LSAN_OPTIONS"] = lqrtest::GuiLsanOptions();
  o.stdout_file = dir_ / "out.txt";
  lqrtest::Child arc(o);
  ASSERT_TRUE(arc.started());

  std::string window = x.WaitForWindow("^Packing pack\\.yz1$");
  EXPECT_FALSE(window.empty()) << "the progress window never appeared";
  if (!window.empty()) {
    std::string geometry = x.Geometry(window);
    EXPECT_NE(geometry.find("Geometry: 380x118"), std::string::npos) << geometry;
    if (lqrtest::OnPath("import")) {
      // Let the bar and labels of the first file be drawn.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      fs::path shot = lqrtest::ArtifactsDir() / "yz1_progress_window.png";
      fs::remove(shot);
      x.Screenshot(window, shot);
      EXPECT_TRUE(fs::exists(shot) && fs::file_size(shot) > 0) << shot;
    }
  }
  // Writing unblocks the library's open and closing ends the file. The pipe is opened without
  // waiting, so a program that never reached it fails the test instead of hanging it.
  int fd = -1;
  for (int i = 0; i < 300 && fd < 0; ++i) {
    fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_GE(fd, 0) << "the library never opened the pipe";
  EXPECT_EQ(5, write(fd, "piped", 5));
  close(fd);
  std::optional<int> code = arc.Wait(60);
  ASSERT_TRUE(code.has_value()) << "lqr-arc did not end";
  EXPECT_EQ(0, *code);
  EXPECT_FALSE(x.WindowShown("^Packing pack\\.yz1$"));
}

}  // namespace
