// A prefix with an installation, an update package made with our Yz1 library (through lqr-arc)
// and the updater placed beside the package, as a user finds them; runs the updater headless
// and takes snapshots of folders (bytes and attributes) to compare before and after.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "updater_runner.h"

namespace apptest {

inline const char* const kPackagePassword = "K3B7F1G5J9M";

// A file below a folder, '/'-separated; a trailing '/' makes an empty folder.
struct TreeFile {
  std::string path;
  std::string bytes;
};

class UpdateRig {
 public:
  // lqr-prefix init with the given Windows version (empty: the default).
  explicit UpdateRig(const std::string& version = "");

  TempPrefix& prefix() { return prefix_; }
  std::filesystem::path DriveC() const { return prefix_.drive_c(); }
  // The host folder of a Windows path on drive C ("c:\\a\\b").
  std::filesystem::path Host(const std::string& windowsPath) const;
  void PutFiles(const std::filesystem::path& folder, const std::vector<TreeFile>& files) const;

  // Packs the folder (whose top level holds "LQRPack") into the Windows path given, as the demo
  // packs its package: the lightest key derivation, blocks of 4 MiB.
  bool Pack(const std::filesystem::path& source, const std::string& packagePath,
            const std::string& password = kPackagePassword) const;
  // The updater as a file of its own in the Windows folder (a hard link to the built program
  // where the file system allows, so that it knows itself by that path).
  void PlaceUpdater(const std::string& windowsFolder, const std::string& program = "lqr-updater") const;

  // Runs the placed updater from startFolder with the headless script; extra environment on top.
  Result RunUpdater(const std::string& updaterFolder, const std::string& startFolder, const std::string& script,
                    const std::map<std::string, std::string>& env = {},
                    const std::string& program = "lqr-updater") const;

 private:
  TempPrefix prefix_;
};

// Every entry below root: relative path => its bytes, its permission bits and its stored
// attributes, and with times its last-write time (to the 100 ns the platform keeps).
std::map<std::string, std::string> Snapshot(const std::filesystem::path& root, bool withTimes = true);

// The lines a run printed, without the archiver's progress window coming and going.
std::vector<std::string> WithoutProgress(const std::vector<std::string>& lines);

// Bytes whose checksum is the one of the release this package installs.
std::string CurrentRelease();
// Bytes whose checksum is one of the releases this package updates.
std::string UpdatableRelease();

}  // namespace apptest
