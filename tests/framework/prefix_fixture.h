// A fresh Windows prefix in a temporary folder for one test suite: WINEPREFIX points at it
// while the suite runs, and it is removed afterwards. The platform creates its layout on
// first use.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "pathutils.h"
#include "test_prefix.h"

class PrefixTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Prefix() = std::make_unique<lqrtest::ScratchPrefix>("lqr-fw");
  }
  static void TearDownTestSuite() { Prefix().reset(); }

  // The Unix folder behind C:.
  static std::filesystem::path DriveC() { return Prefix()->drive_c(); }

  // A fresh, empty Windows folder below C:\ for one test, e.g. "c:\\fw\\<test name>".
  std::string MakeFolder(const std::string& leaf) {
    std::string folder = "c:\\fw\\" + leaf;
    EXPECT_TRUE(ForceDirectories(folder)) << folder;
    return folder;
  }

 private:
  static std::unique_ptr<lqrtest::ScratchPrefix>& Prefix() {
    static std::unique_ptr<lqrtest::ScratchPrefix> prefix;
    return prefix;
  }
};
