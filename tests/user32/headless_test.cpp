// The headless driver through a real program: printed lines, script actions, idle, dialogs.
#include <gtest/gtest.h>

#include "process.h"
#include "temp_dir.h"

namespace {

// Path of the probe program in the build tree; every row below starts it as a separate process.
const std::string kProbe = std::string(LQR_BUILD_DIR) + "/bin/lqr-ui-probe";

// What every run prints first: the searching form while the main form's OnShow pumps, then the
// main form as OnShow left it (escaped edit texts, converted from code page 932).
const std::vector<std::string> kStart = {
    "show Form2 \"Probe \xE6\xA4\x9C\xE7\xB4\xA2\xE4\xB8\xAD\"",
    "hide Form2",
    "show Form1 \"Probe Main\" Edit1=\"c:\\\\NORVANE\\\\LQRay3.0\" "
    "Edit2=\"say \\\"\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\\\"\\nnext\"",
};

// The folder dialog opens on its root, the desktop.
const char* const kDesktopSelected = "browse-select \"Desktop\" status=\"\" ok=on";

// One scripted run of the probe: the actions handed over in LQR_UI_SCRIPT, the lines expected
// after kStart, and the text standard error must contain.
struct Row {
  const char* what;
  std::string script;
  std::vector<std::string> after_start;
  const char* stderr_has;  // nullptr: standard error stays empty
  // When set, the run exports LQR_PROBE_REFUSE_CLOSE so the probe's main form turns down every
  // close request.
  bool refuse_close = false;
};

TEST(HeadlessDriver, ScriptsAndPrintedLines) {
  // Actions are separated by semicolons, and the unknown-action row expects surrounding spaces and
  // a trailing empty action to be tolerated. In the password row the probe's answer buffer holds 8
  // bytes, so "abcdefghij" is expected back as the 7 characters "abcdefg". The missing-folder row
  // builds a path from 260 'a' characters.
  const Row rows[] = {
      {"no script: idle closes the main form", "", {"idle", "close Form1"}, nullptr},
      {"closing the searching form is refused; set and click once the main form is up",
       "close Form2;set Edit1 c:\\new dir;click Button1;close Form1",
       {"message \"Message\" \"c:\\\\new dir\"", "close Form1"},
       nullptr},
      {"a failing handler is shown and the program goes on",
       "click Button2;click Button1",
       {"error \"Cannot open \\\"LQRPack.yz1\\\"\\nsecond line\"", "message \"Message\" \"c:\\\\NORVANE\\\\LQRay3.0\"",
        "idle", "close Form1"},
       nullptr},
      {"password answered (cut to the buffer), cancelled, and with no action left",
       "click Button3;password abcdefghij;click Button3;password-cancel;click Button3",
       {"password \"Password\" \"Password:\"", "message \"Password\" \"answer abcdefg\"",
        "password \"Password\" \"Password:\"", "message \"Password\" \"cancelled\"",
        "password \"Password\" \"Password:\"", "message \"Password\" \"cancelled\"", "idle", "close Form1"},
       nullptr},
      {"browse confirmed, cancelled, and a dialog that meets another action",
       "click Button4;browse c:\\program files;click Button1;click Button4;browse-cancel;click Button1;"
       "click Button4;click Button1",
       {"show Browse \"Select\"", kDesktopSelected, "browse-select \"C:\\\\Program Files\" status=\"\" ok=on",
        "hide Browse", "message \"Message\" \"C:\\\\Program Files\"", "show Browse \"Select\"", kDesktopSelected,
        "hide Browse", "message \"Message\" \"C:\\\\Program Files\"", "show Browse \"Select\"", kDesktopSelected,
        "hide Browse", "message \"Message\" \"C:\\\\Program Files\"", "idle", "close Form1"},
       nullptr},
      {"a folder that is not there is reported and skipped; the dialog goes on",
       "click Button4;browse c:\\" + std::string(260, 'a') + ";click Button1",
       {"show Browse \"Select\"", kDesktopSelected, "hide Browse", "message \"Message\" \"c:\\\\NORVANE\\\\LQRay3.0\"",
        "idle", "close Form1"},
       "no such folder"},
      {"browse-select and browse-ok; OK disabled is not pressed; a dialog with nothing left is idle",
       "click Button4;browse-select My Computer;browse-ok;browse-select c:\\WINDOWS;browse-ok;click Button1;"
       "click Button4",
       {"show Browse \"Select\"", kDesktopSelected, "browse-select \"My Computer\" status=\"\" ok=off",
        "browse-select \"C:\\\\windows\" status=\"\" ok=on", "hide Browse", "message \"Message\" \"C:\\\\windows\"",
        "show Browse \"Select\"", kDesktopSelected, "idle", "hide Browse", "idle", "close Form1"},
       "OK is disabled"},
      {"Japanese text goes in as UTF-8 and comes back the same",
       "set Edit1 c:\\\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88;click Button1;click Button5",
       {"message \"Message\" \"c:\\\\\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\"", "close Form1"},
       nullptr},
      {"a disabled button is never clicked; the action is reported and skipped",
       "click Button6;click Button5",
       {"close Form1"},
       "click Button6"},
      {"an unknown action is reported and skipped", " bogus thing ; click Button5;", {"close Form1"}, "bogus thing"},
      {"a main form that refuses to close does not make the program wait forever",
       "close Form1;click Button5",
       {"idle", "close Form1"},
       "still waits",
       true},
  };
  // Each row gets its own temporary directory and prefix, so nothing one run leaves behind can
  // change the next run's output.
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    lqrtest::TempDir dir("lqr-ui");
    std::map<std::string, std::string> env = {
        {"LQR_UI", "headless"}, {"LQR_UI_SCRIPT", row.script}, {"WINEPREFIX", (dir.path() / "prefix").string()}};
    if (row.refuse_close) env["LQR_PROBE_REFUSE_CLOSE"] = "1";
    lqrtest::RunOptions options(kProbe, {}, env);
    options.work_dir = dir.path();
    lqrtest::RunResult r = lqrtest::Run(options);
    // Every run prints the same start lines, so the expectation is kStart followed by the row's
    // own lines.
    std::vector<std::string> expected = kStart;
    expected.insert(expected.end(), row.after_start.begin(), row.after_start.end());
    // Comparing the joined text shows the whole output in a failure, not just the first line that
    // differs.
    EXPECT_EQ(lqrtest::Join(r.lines()), lqrtest::Join(expected)) << "row " << i << ": " << row.what;
    // The exit code must be 0 in every row, including the failing handler and the main form that
    // refuses to close.
    EXPECT_EQ(r.exit_code, 0) << "row " << i << ": " << row.what;
    // A row with no expected error text also checks that nothing at all was written to standard
    // error.
    if (row.stderr_has)
      EXPECT_NE(r.err.find(row.stderr_has), std::string::npos) << "row " << i << ": " << row.what << "\n" << r.err;
    else
      EXPECT_EQ(r.err, "") << "row " << i << ": " << row.what;
  }
}

}  // namespace
