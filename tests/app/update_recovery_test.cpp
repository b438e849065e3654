// An update killed after any one of its changes to the file system is undone by the next start
// that reaches the installation, byte for byte with the same attributes, and the Update after
// that ends exactly where a clean update ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "file_util.h"
#include "update_rig.h"

namespace {

namespace fs = std::filesystem;

const char* const kInstall = "c:\\Program Files\\Norvane\\LQRay3.0";
const char* const kPatchkit = "c:\\Patchkit";

std::vector<apptest::TreeFile> Installation() {
  return {{"LQRay.exe", apptest::UpdatableRelease()},
          {"LQR2DCM.exe", "old converter"},
          {"English.ini", "old English"},
          {"Japanese.ini", "old Japanese"},
          {"Device.ini", "old Device"},
          {"Language.ini", "old Language"},
          {"Section.ini", "old Section"},
          {"LQRay.ico", "old icon"},
          {"System.ini", "[Option]\r\nVersion=Version 3.0 rev 0.2\r\nNORVANE=1\r\n"},
          {"LQRay.ini", "[Option]\r\nVersion=Version 3.0 rev 0.2\r\n"},
          {"README.TXT", "old readme"},
          {"Help/images/a.png", "old image"},
          {"Help/LumoQRay(N)-OM-E-300.html", "old help"},
          {"LumoQRay(N)-OM-J-200.pdf", "old manual"},
          {"LQRPack/Left.txt", "a working folder someone left"},
          {"Mine.txt", "mine"}};
}

std::vector<apptest::TreeFile> Package() {
  std::vector<apptest::TreeFile> files = {{"LQRPack/LQRay.exe", apptest::CurrentRelease()},
                                          {"LQRPack/README.TXT", "new readme"},
                                          {"LQRPack/System.ini", "[Option]\r\nNORVANE=1\r\n"},
                                          {"LQRPack/LumoQRay(N)-OM-E-301.pdf", "new manual"}};
  for (const char* name : {"LQR2DCM.exe", "English.ini", "Italiano.ini", "Japanese.ini", "Francais.ini", "Spanish.ini",
                           "Cesky.ini", "Language.ini", "Deutsch.ini", "Device.ini", "Section.ini", "LQRay.ico",
                           "Polski.ini"})
    files.push_back({std::string("LQRPack/") + name, std::string("new ") + name});
  return files;
}

std::vector<std::string> Messages(const apptest::Result& r) {
  std::vector<std::string> messages;
  for (const std::string& line : apptest::WithoutProgress(r.lines))
    if (line.rfind("message ", 0) == 0 || line.rfind("error ", 0) == 0) messages.push_back(line);
  return messages;
}

std::string Message(const std::string& text) { return "message \"Message\" \"" + text + "\""; }

// cp -a keeps the stored attributes (extended attributes) and times of every entry.
void CopyTree(const fs::path& from, const fs::path& to) {
  lqrtest::RemoveTree(to);
  lqrtest::RunResult r = lqrtest::Run(lqrtest::RunOptions("/bin/cp", {"-a", from.string(), to.string()}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
}

TEST(UpdateRecovery, KilledAfterEveryChange) {
  apptest::UpdateRig rig;
  fs::path install = rig.Host(kInstall);
  rig.PutFiles(install, Installation());
  rig.PutFiles(rig.prefix().root() / "package", Package());
  ASSERT_TRUE(rig.Pack(rig.prefix().root() / "package", std::string(kPatchkit) + "\\LQRPack.yz1"));
  rig.PlaceUpdater(kPatchkit);
  rig.PlaceUpdater(kPatchkit, "lqr-updater-killtest");
  ASSERT_TRUE(rig.prefix().Tool({"attrib", "+H", std::string(kInstall) + "\\LQRay.ini"}));
  fs::path package = rig.Host(std::string(kPatchkit) + "\\LQRPack.yz1");
  std::string packageBytes = lqrtest::ReadFile(package);
  // Only the installation and the package change: they are what each round starts from again.
  const fs::path saved = rig.prefix().root() / "saved";
  CopyTree(install, saved);
  const auto before = apptest::Snapshot(install);
  const std::string script = std::string("set Edit1 ") + kInstall + ";click Button2";

  // Where a clean update ends.
  apptest::Result clean = rig.RunUpdater(kPatchkit, kPatchkit, script);
  ASSERT_EQ(apptest::Join(Messages(clean)), apptest::Join({Message("Update Completed.")}));
  const auto updated = apptest::Snapshot(install, false);

  // Every change, in every build: under the sanitizers the whole test takes about a minute.
  bool finished = false;
  for (int n = 1; n < 500 && !finished; ++n) {
    SCOPED_TRACE("killed after change " + std::to_string(n));
    CopyTree(saved, install);
    lqrtest::WriteFile(package, packageBytes);
    apptest::Result killed =
        rig.RunUpdater(kPatchkit, kPatchkit, script, {{"LQR_KILL_AFTER_CHANGES", std::to_string(n)}},
                       "lqr-updater-killtest");
    if (killed.exit_code == 0) {
      // n is past the last change: the run was whole.
      EXPECT_EQ(apptest::Join(Messages(killed)), apptest::Join({Message("Update Completed.")}));
      EXPECT_EQ(apptest::Snapshot(install, false), updated);
      finished = true;
      break;
    }
    ASSERT_EQ(killed.exit_code, 86) << killed.err;

    // The next start, without a package, recovers: either the run had not committed and is
    // undone, or it had and only its leftovers go.
    fs::remove(package);
    apptest::Result recovered = rig.RunUpdater(kPatchkit, kPatchkit, script);
    // Discovery offers the installation, never the working folder the killed run left in it.
    const std::string offered = "Edit1=\"c:\\\\Program files\\\\Norvane\\\\LQRay3.0\"";
    auto shown = std::find_if(recovered.lines.begin(), recovered.lines.end(),
                              [](const std::string& line) { return line.rfind("show Form1 ", 0) == 0; });
    ASSERT_NE(shown, recovered.lines.end()) << apptest::Join(recovered.lines);
    EXPECT_EQ(shown->substr(shown->find("Edit1=")), offered) << *shown;
    std::vector<std::string> messages = Messages(recovered);
    ASSERT_FALSE(messages.empty()) << apptest::Join(recovered.lines);
    if (messages[0] == Message("Extract Error.")) {
      EXPECT_EQ(apptest::Snapshot(install), before);
      lqrtest::WriteFile(package, packageBytes);
      apptest::Result again = rig.RunUpdater(kPatchkit, kPatchkit, script);
      EXPECT_EQ(apptest::Join(Messages(again)), apptest::Join({Message("Update Completed.")}));
    } else {
      EXPECT_EQ(messages[0], Message("Lumo-Q-Ray V3.0 is already updated."));
    }
    EXPECT_EQ(apptest::Snapshot(install, false), updated);
  }
  EXPECT_TRUE(finished);
}

}  // namespace
