// A fresh Windows prefix in a temporary folder for one test suite: WINEPREFIX points at it
// while the suite runs, and it is removed afterwards. The platform creates its layout on
// first use.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "pathutils.h"

class PrefixTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::random_device random;
    Root() = std::filesystem::temp_directory_path() /
             ("lqr-fw-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(Root());
    const char* old = std::getenv("WINEPREFIX");
    HadPrevious() = old != nullptr;
    Previous() = old ? old : "";
    setenv("WINEPREFIX", (Root() / "prefix").c_str(), 1);
  }

  static void TearDownTestSuite() {
    if (HadPrevious())
      setenv("WINEPREFIX", Previous().c_str(), 1);
    else
      unsetenv("WINEPREFIX");
    std::error_code ignored;
    // Read-only entries made by tests must not block the clean-up.
    for (auto it = std::filesystem::recursive_directory_iterator(Root(), ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow,
                                   ignored);
    std::filesystem::remove_all(Root(), ignored);
  }

  // The Unix folder behind C:.
  static std::filesystem::path DriveC() { return Root() / "prefix" / "drive_c"; }

  // A fresh, empty Windows folder below C:\ for one test, e.g. "c:\\fw\\<test name>".
  std::string MakeFolder(const std::string& leaf) {
    std::string folder = "c:\\fw\\" + leaf;
    EXPECT_TRUE(ForceDirectories(folder)) << folder;
    return folder;
  }

 private:
  static std::filesystem::path& Root() {
    static std::filesystem::path root;
    return root;
  }
  static std::string& Previous() {
    static std::string previous;
    return previous;
  }
  static bool& HadPrevious() {
    static bool had = false;
    return had;
  }
};
