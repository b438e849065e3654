// TSHBrowseForFolderEx through the headless driver: a probe program sets the component up, the
// script plays the user, and the printed lines show what the dialog showed and what Execute gave.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "file_util.h"
#include "process.h"
#include "temp_dir.h"

namespace {

// The probe is started from the build tree's bin folder, once per row, with that row's arguments
// and script.
const std::string kProbe = std::string(LQR_BUILD_DIR) + "/bin/lqr-browse-probe";

const std::string kDesktop = "browse-select \"Desktop\" status=\"\" ok=on";
// With the default options, My Computer is selected first with OK off because it is not a
// file-system folder (row 1); the desktop line differs only in OK being on.
const std::string kComputer = "browse-select \"My Computer\" status=\"\" ok=off";
// Every run ends with the dialog hidden and then the application window enabled again, including
// after a cancel or a raising handler.
const std::string kHide = "hide Browse";
const std::string kAppEnabled = "application window enabled";

// The probe prints each new selection with its backslashes doubled, so the literals pass "\\\\"
// for each one; Executed's path keeps single ones. For example, Selected("C:\\\\Data", "", false)
// is browse-select "C:\\Data" status="" ok=off.
std::string Selected(const std::string& shown, const std::string& status = "", bool ok = true) {
  return "browse-select \"" + shown + "\" status=\"" + status + "\" ok=" + (ok ? "on" : "off");
}
// A cancel is Executed(false) with both properties empty; row 2 uses it to show that a second run
// clears what the first gave.
std::string Executed(bool ok, const std::string& path = "", const std::string& name = "") {
  return std::string("execute ") + (ok ? "true" : "false") + " FolderPath=\"" + path + "\" DisplayName=\"" + name + "\"";
}

// what labels the failure trace, args go on the probe's command line, script holds the user's
// steps separated by ';', and lines is the probe's whole expected standard output.
struct Row {
  const char* what;
  std::vector<std::string> args;
  std::string script;
  std::vector<std::string> lines;
};

// Options bits: 1 don't go below domain, 2 FS ancestors, 4 only FS folders, 8 status shows path,
// 16 status text.
TEST(SHBrowseForFolderEx, ThroughTheHeadlessDriver) {
  // options=28 is 4+8+16 and options=20 is 4+16, while options=0 lets My Computer be chosen. The
  // centred 794,324 on 1920x1040 means a 332x392 dialog, so a third of the free 648 pixels of
  // height gives ssCenterScreen's y of 216.
  const Row rows[] = {
      {"defaults: the drives folder selected (OK off, not a file-system folder); a folder chosen",
       {"selectname=C:\\Data"},
       "browse c:\\data\\sub",
       {"show Browse \"\"", kComputer, Selected("C:\\\\Data\\\\Sub"), kHide, Executed(true, "C:\\Data\\Sub", "Sub"),
        kAppEnabled}},
      {"cancel clears what an earlier call gave",
       {"runs=2", "caption=Pick one"},
       "browse C:\\Data;browse-cancel",
       {"show Browse \"Pick one\"", kComputer, Selected("C:\\\\Data"), kHide, Executed(true, "C:\\Data", "Data"),
        kAppEnabled, "show Browse \"Pick one\"", kComputer, kHide, Executed(false), kAppEnabled}},
      {"without only-file-system folders, an item without a path can be chosen",
       {"options=0"},
       "browse-ok",
       {"show Browse \"\"", Selected("My Computer"), kHide, Executed(true, "", "My Computer"), kAppEnabled}},
      {"a manual selection by name, in another case",
       {"select=1", "selectname=c:\\DATA\\sub"},
       "browse-ok",
       {"show Browse \"\"", Selected("C:\\\\Data\\\\Sub"), kHide, Executed(true, "C:\\Data\\Sub", "Sub"), kAppEnabled}},
      {"a manual selection that does not parse falls back to the desktop",
       {"select=1", "selectname=C:\\Data\\nowhere"},
       "browse-cancel",
       {"show Browse \"\"", kDesktop, kHide, Executed(false), kAppEnabled}},
      {"a manual selection naming a file falls back to the desktop",
       {"select=1", "selectname=C:\\Data\\file.txt"},
       "browse-cancel",
       {"show Browse \"\"", kDesktop, kHide, Executed(false), kAppEnabled}},
      {"a manual root: the drives folder is not below it, so the root is selected; outside it nothing is found",
       {"root=1", "rootname=C:\\Data"},
       "browse-select C:\\windows;browse-select Sub;browse-ok",
       {"show Browse \"\"", Selected("C:\\\\Data"), Selected("C:\\\\Data\\\\Sub"), kHide,
        Executed(true, "C:\\Data\\Sub", "Sub"), kAppEnabled}},
      {"a manual root with an empty name is the desktop",
       {"root=1"},
       "browse-select Desktop;browse-cancel",
       {"show Browse \"\"", kComputer, kDesktop, kHide, Executed(false), kAppEnabled}},
      {"both status options: the path shows, the handler's text does not, emptied on the initialised message",
       {"options=28", "handler=status", "select=1", "selectname=C:\\Data"},
       "browse-select My Computer;browse-select C:\\Data\\Sub;browse-cancel",
       {"show Browse \"\"", Selected("C:\\\\Data", "C:\\\\Data"), Selected("My Computer", "", false),
        Selected("C:\\\\Data\\\\Sub", "C:\\\\Data\\\\Sub"), kHide, Executed(false), kAppEnabled}},
      {"the status text option alone shows the handler's text",
       {"options=20", "handler=status"},
       "browse-select C:\\Data;browse-cancel",
       {"show Browse \"\"", Selected("My Computer", "h:", false), Selected("C:\\\\Data", "h:C:\\\\Data"), kHide,
        Executed(false), kAppEnabled}},
      {"the handler disables OK for some folders only; OK disabled is not pressed",
       {"handler=disable-windows"},
       "browse-select C:\\Data\\windows;browse-select C:\\Data;browse-select C:\\Data\\windows;browse-ok",
       {"show Browse \"\"", kComputer, Selected("C:\\\\Data\\\\windows", "", false), Selected("C:\\\\Data"),
        Selected("C:\\\\Data\\\\windows", "", false), "idle", kHide, Executed(false), kAppEnabled}},
      {"ssClient with a form for owner: the dialog's corner at the form's client origin (307+8, 283+31)",
       {"handler=where"},
       "browse-cancel",
       {"show Browse \"\"", "placed 315,314", kComputer, kHide, Executed(false), kAppEnabled}},
      {"ssClient without an owner form: where the shell put it (centred on the work area 1920x1040)",
       {"handler=where", "owner=none"},
       "browse-cancel",
       {"show Browse \"\"", "placed 794,324", kComputer, kHide, Executed(false), kAppEnabled}},
      {"ssCenterScreen: a third of the free height above, half the free width beside",
       {"handler=where", "style=1"},
       "browse-cancel",
       {"show Browse \"\"", "placed 794,216", kComputer, kHide, Executed(false), kAppEnabled}},
      {"ssNone: where the shell put it",
       {"handler=where", "style=0"},
       "browse-cancel",
       {"show Browse \"\"", "placed 794,324", kComputer, kHide, Executed(false), kAppEnabled}},
      {"a handler that raises: the dialog closes, the failure passes, the application window is enabled",
       {"handler=raise", "runs=2"},
       "browse-select C:\\Data;browse C:\\Data",
       {"show Browse \"\"", kComputer, kHide, "raised handler failed on C:\\Data", kAppEnabled, "show Browse \"\"",
        kComputer, kHide, "raised handler failed on C:\\Data", kAppEnabled}},
  };
  // Each row gets a fresh temporary folder and prefix, so nothing from an earlier probe run
  // carries over.
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << ": " << row.what);
    lqrtest::TempDir dir("lqr-browse");
    // The drive C: tree that the scripts browse is built by hand. The disable-windows handler
    // turns OK off on the windows folder, and file.txt backs the row where a file name falls back
    // to the desktop.
    std::filesystem::path c = dir.path() / "prefix" / "drive_c";
    std::filesystem::create_directories(c / "Data" / "Sub");
    std::filesystem::create_directories(c / "Data" / "windows");
    lqrtest::WriteFile(c / "Data" / "file.txt", "x");
    // LQR_UI_SCRIPT plays the user under the headless driver, and WINEPREFIX points the probe at
    // the prefix just made.
    lqrtest::RunOptions options(kProbe, row.args,
                                {{"LQR_UI", "headless"},
                                 {"LQR_UI_SCRIPT", row.script},
                                 {"WINEPREFIX", (dir.path() / "prefix").string()}});
    options.work_dir = dir.path();
    lqrtest::RunResult r = lqrtest::Run(options);
    // Outputs are compared as one joined text, so a diff shows every missing or extra line;
    // standard error is added to the failure message.
    EXPECT_EQ(lqrtest::Join(row.lines), lqrtest::Join(r.lines())) << r.err;
    EXPECT_EQ(0, r.exit_code);
  }
}

}  // namespace
