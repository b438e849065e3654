// The Yz1 library as a program meets it: loaded with LoadLibraryA from a fresh prefix, its
// entry points looked up by name. Files are handed over as Windows paths on drive Z:.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "windows.h"
#include "yz1.h"

namespace yz1test {

struct Api {
  decltype(&Yz1) Main;
  decltype(&Yz1OpenArchive) OpenArchive;
  decltype(&Yz1CloseArchive) CloseArchive;
  decltype(&Yz1FindFirst) FindFirst;
  decltype(&Yz1FindNext) FindNext;
  decltype(&Yz1ExtractMem) ExtractMem;
  decltype(&Yz1CheckArchive) CheckArchive;
  decltype(&Yz1SetOwnerWindowEx) SetOwnerWindowEx;
  decltype(&Yz1KillOwnerWindowEx) KillOwnerWindowEx;
  decltype(&Yz1GetWriteTimeEx) GetWriteTimeEx;
  decltype(&Yz1GetCreateTimeEx) GetCreateTimeEx;
  decltype(&Yz1GetAccessTimeEx) GetAccessTimeEx;
  decltype(&Yz1GetOriginalSizeEx) GetOriginalSizeEx;
  decltype(&Yz1GetCompressedSizeEx) GetCompressedSizeEx;
  decltype(&Yz1GetArchiveType) GetArchiveType;
  decltype(&Yz1SetDefaultPassword) SetDefaultPassword;
  decltype(&Yz1PasswordDialog) PasswordDialog;
};

// One prefix and one loaded library per test program.
const Api& api();

class Yz1Test : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // A fresh folder for this test (host path) and its Windows path.
  std::filesystem::path dir(const std::string& name);
  static std::string win(const std::filesystem::path& p);
  // UTF-8 <-> the ANSI code page (932).
  static std::string acp(const std::string& utf8);

  // Runs the main entry; the output text goes to `output`.
  int run(const std::string& cmdline, std::string* output = nullptr);

  static void write_file(const std::filesystem::path& p, const std::string& bytes);
  static std::string read_file(const std::filesystem::path& p);
  // Every file below root (relative UTF-8 path => content); folders as path + "/" => "".
  static std::map<std::string, std::string> tree(const std::filesystem::path& root);

  std::filesystem::path root_;
};

}  // namespace yz1test
