// A uniquely named folder below the system's temporary folder, removed with everything in it
// when the object goes.
#pragma once
#include <filesystem>
#include <string>

namespace lqrtest {

class TempDir {
 public:
  // The folder is named "<stem>-<random>".
  explicit TempDir(const std::string& stem = "lqr-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Removes a tree; entries that tests made read-only do not stop it.
void RemoveTree(const std::filesystem::path& root);

}  // namespace lqrtest
