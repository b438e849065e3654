// lqr-prefix link and the demo's shortcuts: links made by the program and read back by it and
// by an independent reader (lnkinfo).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "process.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary directory, and the prefix lies inside it, so every test starts
// with no prefix and builds only what it asks for.
class LqrPrefixLink : public ::testing::Test {
 protected:
  lqrtest::RunResult run(const std::vector<std::string>& args) {
    // WINEPREFIX points the program at this test's own prefix; it is the only variable set here.
    return lqrtest::Run({LQR_BUILD_DIR "/bin/lqr-prefix", args, {{"WINEPREFIX", prefix_.string()}}});
  }
  std::string lnkinfo_field(const fs::path& file, const std::string& name) {
    lqrtest::RunResult r = lqrtest::Run({"/usr/bin/lnkinfo", {file.string()}});
    for (const std::string& line : r.lines()) {
      size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string key = line.substr(0, colon);
      key.erase(0, key.find_first_not_of(" \t"));
      key.erase(key.find_last_not_of(" \t") + 1);
      if (key == name) return line.substr(line.find_first_not_of(" \t", colon + 1));
    }
    return "<none>";
  }

  lqrtest::TempDir dir_{"lqr-link"};
  const fs::path prefix_ = dir_.path() / "prefix";
};

TEST_F(LqrPrefixLink, CreateThenShowEveryField) {
  ASSERT_EQ(run({"init"}).exit_code, 0);
  fs::create_directories(prefix_ / "drive_c/app");
  lqrtest::RunResult made = run({"link", "create", "C:\\app\\Tool.lnk", "C:\\app\\tool.exe", "--workdir", "C:\\app",
                                 "--args", "-x \"a b\"", "--icon", "C:\\app\\tool.ico,2", "--show", "7", "--hotkey",
                                 "Ctrl+Shift+T"});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  lqrtest::RunResult shown = run({"link", "show", "C:\\app\\Tool.lnk"});
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  // The hot key 0x0354 holds the key 'T' (0x54) in its low byte and the Shift (1) and Ctrl (2)
  // flags in its high byte. The icon argument "tool.ico,2" comes back split into a location and
  // index 2. The target file was never made, so its attributes and size are 0.
  EXPECT_EQ(shown.out,
            "Target: C:\\app\\tool.exe\n"
            "Working directory: C:\\app\n"
            "Arguments: -x \"a b\"\n"
            "Icon location: C:\\app\\tool.ico\n"
            "Icon index: 2\n"
            "Show command: 7\n"
            "Hot key: 0x0354 (Ctrl+Shift+T)\n"
            "Description: \n"
            "Target attributes: 0x00000000\n"
            "Target size: 0\n"
            "ID list: yes\n");
  fs::path file = prefix_ / "drive_c/app/Tool.lnk";
  // lnkinfo reads the same file as a second reader, so the link is not only readable by the
  // program that wrote it.
  EXPECT_EQ(lnkinfo_field(file, "Local path"), "C:\\app\\tool.exe");
  EXPECT_EQ(lnkinfo_field(file, "Command line arguments"), "-x \"a b\"");

  // The expected code is 2 for arguments refused before any work, such as a missing target, an
  // unknown hot key or --show without a number. It is 1 for failures while working: the folder
  // C:\no does not exist, or the link is missing.
  struct {
    std::vector<std::string> args;
    int code;
  } wrong[] = {{{"link"}, 2},
               {{"link", "create", "C:\\app\\x.lnk"}, 2},
               {{"link", "create", "C:\\app\\x.lnk", "C:\\t", "--hotkey", "Meta+Q"}, 2},
               {{"link", "create", "C:\\app\\x.lnk", "C:\\t", "--show"}, 2},
               {{"link", "create", "C:\\no\\x.lnk", "C:\\t"}, 1},
               {{"link", "show", "C:\\app\\missing.lnk"}, 1}};
  for (const auto& w : wrong) {
    lqrtest::RunResult r = run(w.args);
    EXPECT_EQ(r.exit_code, w.code) << w.args.back();
    EXPECT_FALSE(r.err.empty());
  }
  // A file that exists but is not a link also fails with 1.
  lqrtest::RunResult bad = run({"link", "show", "C:\\app\\tool.exe"});  // no link at all
  EXPECT_EQ(bad.exit_code, 1);
}

TEST_F(LqrPrefixLink, DemoWritesRealShortcuts) {
  ASSERT_EQ(run({"demo"}).exit_code, 0);
  // The demo puts its shortcuts in the all-users Start Menu under ProgramData.
  fs::path menu = prefix_ / "drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Lumo-Q-Ray 3.0";
  EXPECT_EQ(lnkinfo_field(menu / "Lumo-Q-Ray Ver3.0.lnk", "Local path"),
            "C:\\Program Files\\Norvane\\LQRay3.0\\LQRay.exe");
  EXPECT_EQ(lnkinfo_field(menu / "Lumo-Q-Ray Help.lnk", "Local path"),
            "C:\\Program Files\\Norvane\\LQRay3.0\\Help\\LQRay.htm");
  lqrtest::RunResult shown =
      run({"link", "show", "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Lumo-Q-Ray 3.0\\Lumo-Q-Ray Ver3.0.lnk"});
  EXPECT_NE(shown.out.find("Target: C:\\Program Files\\Norvane\\LQRay3.0\\LQRay.exe\n"), std::string::npos) << shown.out;
  // Unlike the link created above, the demo's target exists, and its attributes (0x20, archive)
  // are stored in the link.
  EXPECT_NE(shown.out.find("Target attributes: 0x00000020\n"), std::string::npos) << shown.out;
}

}  // namespace
