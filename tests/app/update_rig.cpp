/*
 * Builds and drives an update scenario inside a temporary prefix. UpdateRig wraps one TempPrefix:
 * the constructor initialises it, and Host maps "c:\…" paths onto its drive C folder. PutFiles and
 * Pack lay out the installation and an encrypted package, PlaceUpdater puts the updater beside the
 * package, and RunUpdater starts it headless with its script. Snapshot and WithoutProgress turn
 * the results into comparable values: a map of every entry's bytes and attributes, and the printed
 * lines minus progress noise.
 */
#include "update_rig.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include "file_util.h"

namespace apptest {

namespace fs = std::filesystem;

// Records a failed init with EXPECT rather than aborting, so the rig is still built and the test
// goes on to fail at its first use of the prefix.
UpdateRig::UpdateRig(const std::string& version) {
  std::vector<std::string> init = {"init"};
  if (!version.empty()) init.insert(init.end(), {"--version", version});
  EXPECT_TRUE(prefix_.Tool(init));
}

// Drops the first three characters ("c:\") and turns backslashes into '/', so
// "c:\Patchkit\LQRPack.yz1" becomes DriveC()/"Patchkit/LQRPack.yz1". The path must have at least
// three characters, or substr throws.
fs::path UpdateRig::Host(const std::string& windowsPath) const {
  std::string relative = windowsPath.substr(3);
  for (char& c : relative)
    if (c == '\\') c = '/';
  return DriveC() / relative;
}

void UpdateRig::PutFiles(const fs::path& folder, const std::vector<TreeFile>& files) const {
  for (const TreeFile& f : files) {
    // The empty check guards back(); only a trailing '/' makes a folder, and every other entry is
    // written as a file.
    if (!f.path.empty() && f.path.back() == '/') {
      fs::create_directories(folder / f.path);
    } else {
      lqrtest::WriteFile(folder / f.path, f.bytes);
    }
  }
}

bool UpdateRig::Pack(const fs::path& source, const std::string& packagePath, const std::string& password) const {
  // lqr-arc writes to a Windows path, so the host parent folder has to exist before it runs.
  fs::create_directories(Host(packagePath).parent_path());
  Result r = prefix_.Run("lqr-arc", {"-C", source.string(), "--password", password, "--user-options", "-k0 -b4", "pack", packagePath}, {},
                         prefix_.root());
  // A failed pack is recorded here with stderr, and the false return lets the caller stop with
  // ASSERT_TRUE.
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.exit_code == 0;
}

void UpdateRig::PlaceUpdater(const std::string& windowsFolder, const std::string& program) const {
  fs::path folder = Host(windowsFolder);
  fs::create_directories(folder);
  std::error_code error;
  // A hard link fails when the target already exists or the file systems differ; the fallback copy
  // then overwrites, so placing the same program twice still succeeds.
  fs::create_hard_link(kBin + program, folder / program, error);
  if (error) fs::copy_file(kBin + program, folder / program, fs::copy_options::overwrite_existing);
}

Result UpdateRig::RunUpdater(const std::string& updaterFolder, const std::string& startFolder,
                             const std::string& script, const std::map<std::string, std::string>& env,
                             const std::string& program) const {
  // The placed program finds the platform and the archiver library of the build.
  std::map<std::string, std::string> all = {{"LQR_UI", "headless"},
                                            {"LQR_UI_SCRIPT", script},
                                            {"LD_LIBRARY_PATH", std::string(LQR_BUILD_DIR) + "/lib"},
                                            {"LQR_DLLPATH", std::string(LQR_BUILD_DIR) + "/lib/lqr"}};
  // Entries the caller passes replace the defaults above. For example, LQR_KILL_AFTER_CHANGES is
  // added and the program name is switched to the kill-test build.
  for (const auto& [k, v] : env) all[k] = v;
  fs::create_directories(Host(startFolder));
  lqrtest::RunOptions options(Host(updaterFolder) / program, {}, all);
  options.work_dir = Host(startFolder);
  // WINEPREFIX is set after the caller's environment is merged, so it always points at this rig's
  // prefix, even if env names it.
  options.env["WINEPREFIX"] = prefix_.prefix().string();
  lqrtest::RunResult r = lqrtest::Run(options);
  return Result{r.lines(), r.err, r.exit_code};
}

std::map<std::string, std::string> Snapshot(const fs::path& root, bool withTimes) {
  std::map<std::string, std::string> shot;
  if (!fs::exists(root)) return shot;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string key = fs::relative(e.path(), root).generic_string();
    struct stat st {};
    lstat(e.path().c_str(), &st);
    char stored[64] = {};
    // Reads at most 63 bytes, which leaves the zeroed buffer terminated. An entry without the
    // attribute, or a failed read, shows as "-".
    ssize_t n = lgetxattr(e.path().c_str(), "user.DOSATTRIB", stored, sizeof stored - 1);
    // Folders record "folder" instead of contents, and the mode keeps only the permission and
    // special bits, not the file type.
    std::string entry = (e.is_directory() ? std::string("folder") : lqrtest::ReadFile(e.path())) + " | mode " +
                        std::to_string(st.st_mode & 07777) + " | attrib " + (n > 0 ? std::string(stored, n) : "-");
    // Times are left out on request because an update rewrites files; tv_nsec / 100 gives 100 ns
    // units, so 123456789 ns becomes 1234567.
    if (withTimes && !e.is_directory())
      entry += " | time " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec / 100);
    shot[key] = entry;
  }
  return shot;
}

std::vector<std::string> WithoutProgress(const std::vector<std::string>& lines) {
  std::vector<std::string> kept;
  for (const std::string& line : lines)
    if (line.rfind("show Progress", 0) != 0 && line != "hide Progress") kept.push_back(line);
  return kept;
}

// The end-to-end test's Current() uses the same sum and UpdatableRelease the same as its Known();
// the text argument is added on top.
std::string CurrentRelease() { return BytesWithSum(0x0D02, "MZ rev 0.4"); }
std::string UpdatableRelease() { return BytesWithSum(0x15E1, "MZ rev 0.2"); }

}  // namespace apptest
