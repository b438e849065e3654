// A fresh prefix in a temporary folder for one test; $WINEPREFIX points at it meanwhile.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "codepage.h"
#include "prefix.h"

class ScratchPrefix {
 public:
  ScratchPrefix() {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() / ("lqr-reg-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    setenv("WINEPREFIX", dir_.c_str(), 1);
    winapi::reset_prefix_cache();
    winapi::reset_code_page_cache();
  }
  ~ScratchPrefix() {
    unsetenv("WINEPREFIX");
    winapi::reset_prefix_cache();
    winapi::reset_code_page_cache();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::filesystem::path& dir() const { return dir_; }

  static std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Replaces the file through a rename, as every writer of hives and INI files does.
  static void write(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::filesystem::path tmp = p;
    tmp += ".new";
    std::ofstream(tmp, std::ios::binary) << bytes;
    std::filesystem::rename(tmp, p);
  }

 private:
  std::filesystem::path dir_;
};
