// A fresh prefix in a temporary folder for one test; $WINEPREFIX points at it meanwhile. The
// platform's cached prefix and code page are forgotten on the way in and out.
#pragma once
#include <filesystem>
#include <string>

#include "codepage.h"
#include "file_util.h"
#include "prefix.h"
#include "test_prefix.h"

class ScratchPrefix {
 public:
  ScratchPrefix() : prefix_("lqr-reg", lqrtest::PrefixAt::Folder, reset_caches) {}
  const std::filesystem::path& dir() const { return prefix_.prefix(); }

  static std::string read(const std::filesystem::path& p) { return lqrtest::ReadFile(p); }
  // Replaces the file through a rename, as every writer of hives and INI files does.
  static void write(const std::filesystem::path& p, const std::string& bytes) { lqrtest::WriteFile(p, bytes); }

 private:
  static void reset_caches() {
    winapi::reset_prefix_cache();
    winapi::reset_code_page_cache();
  }
  lqrtest::ScratchPrefix prefix_;
};
