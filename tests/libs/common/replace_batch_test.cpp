// The archiver libraries' batch of files put in place together: real files in a scratch prefix.
#include "replace_batch.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "file_util.h"
#include "test_prefix.h"

namespace {

namespace fs = std::filesystem;
using arcfiles::ReplaceBatch;
using lqrtest::ReadFile;
using lqrtest::Tree;
using lqrtest::WriteFile;

class ReplaceBatchTest : public ::testing::Test {
 protected:
  // Every test expects C:\out\sub to exist, so the trees checked below always list "sub/".
  void SetUp() override { fs::create_directories(dir() / "sub"); }
  fs::path dir() const { return prefix_.drive_c() / "out"; }

  // Begins a file for target (a Windows path below C:\out) and writes bytes into it.
  static void write(ReplaceBatch& batch, const std::string& target, const std::string& bytes) {
    // The folder is the target up to its last backslash: C:\out\sub\b.txt gives C:\out\sub.
    std::string folder = target.substr(0, target.rfind('\\'));
    // The handle is left open; the following finish or drop in each test settles the file.
    HANDLE h = batch.begin(folder, target);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD done = 0;
    ASSERT_TRUE(::WriteFile(h, bytes.data(), DWORD(bytes.size()), &done, nullptr));
  }

  lqrtest::ScratchPrefix prefix_{"replace-batch"};
};

TEST_F(ReplaceBatchTest, CommitPutsEveryFinishedFileInPlaceInOrder) {
  WriteFile(dir() / "old.txt", "old");
  WriteFile(dir() / "ro.txt", "read-only");
  ASSERT_TRUE(SetFileAttributesA("C:\\out\\ro.txt", FILE_ATTRIBUTE_READONLY));
  std::vector<std::string> placed;
  {
    // The callback records each placed target in commit order, checked against placed below.
    ReplaceBatch batch("~t", [&](const std::string& t) { placed.push_back(t); });
    write(batch, "C:\\out\\new.txt", "new");
    ASSERT_TRUE(batch.finish(0));
    // OLD.txt differs from old.txt only in case; the file keeps its on-disk spelling while the
    // callback gets the name as given.
    write(batch, "C:\\out\\OLD.txt", "replaced");
    // The attribute given to finish reaches the placed file, as the last check shows.
    ASSERT_TRUE(batch.finish(FILE_ATTRIBUTE_HIDDEN));
    write(batch, "C:\\out\\ro.txt", "replaced too");
    ASSERT_TRUE(batch.finish(0));
    write(batch, "C:\\out\\sub\\dropped.txt", "never");
    // Dropping discards the open file: it appears in neither holds, placed nor the tree.
    batch.drop();
    // Nothing is at its name before the commit; pending names are known without case.
    EXPECT_EQ("old", ReadFile(dir() / "old.txt"));
    EXPECT_FALSE(fs::exists(dir() / "new.txt"));
    EXPECT_TRUE(batch.holds("c:\\OUT\\New.TXT"));
    EXPECT_FALSE(batch.holds("C:\\out\\sub\\dropped.txt"));
    ASSERT_TRUE(batch.commit());
    EXPECT_FALSE(batch.holds("C:\\out\\new.txt"));
    // Commit empties the batch, so a second one has nothing to place.
    EXPECT_TRUE(batch.commit()) << "an empty batch commits";
  }
  EXPECT_EQ((std::vector<std::string>{"C:\\out\\new.txt", "C:\\out\\OLD.txt", "C:\\out\\ro.txt"}), placed);
  auto tree = Tree(dir());
  EXPECT_EQ((std::map<std::string, std::string>{
                {"new.txt", "new"}, {"old.txt", "replaced"}, {"ro.txt", "replaced too"}, {"sub/", ""}}),
            tree);
  EXPECT_EQ(DWORD(FILE_ATTRIBUTE_HIDDEN), GetFileAttributesA("C:\\out\\old.txt") & FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(ReplaceBatchTest, WhatIsNotCommittedLeavesNoTrace) {
  WriteFile(dir() / "a.txt", "old");
  {
    ReplaceBatch batch("~t");
    write(batch, "C:\\out\\a.txt", "new");
    ASSERT_TRUE(batch.finish(0));
    // Neither the finished a.txt nor this open file is placed when the batch goes uncommitted;
    // a.txt keeps "old".
    write(batch, "C:\\out\\sub\\b.txt", "half");  // still open when the batch goes
  }
  EXPECT_EQ((std::map<std::string, std::string>{{"a.txt", "old"}, {"sub/", ""}}), Tree(dir()));
}

TEST_F(ReplaceBatchTest, AFailedRenameKeepsWhatCameBeforeAndRemovesTheRest) {
  fs::create_directories(dir() / "blocked");  // a folder where a file should go
  ReplaceBatch batch("~t");
  write(batch, "C:\\out\\first.txt", "1");
  ASSERT_TRUE(batch.finish(0));
  write(batch, "C:\\out\\blocked", "2");
  ASSERT_TRUE(batch.finish(0));
  write(batch, "C:\\out\\third.txt", "3");
  ASSERT_TRUE(batch.finish(0));
  // Commit stops at the folder: first.txt stays in place, third.txt is gone, and failed_target
  // names the blocking target.
  EXPECT_FALSE(batch.commit());
  EXPECT_EQ("C:\\out\\blocked", batch.failed_target());
  EXPECT_EQ((std::map<std::string, std::string>{{"blocked/", ""}, {"first.txt", "1"}, {"sub/", ""}}), Tree(dir()));
}

TEST_F(ReplaceBatchTest, CommitsByItselfOnceFull) {
  ReplaceBatch batch("~t");
  // Finishing kCommitFiles files commits them without a commit call: the first is no longer held
  // and the last is on disk.
  for (size_t i = 0; i < ReplaceBatch::kCommitFiles; ++i) {
    write(batch, "C:\\out\\sub\\" + std::to_string(i), "x");
    ASSERT_TRUE(batch.finish(0));
  }
  EXPECT_FALSE(batch.holds("C:\\out\\sub\\0"));
  EXPECT_EQ("x", ReadFile(dir() / "sub" / std::to_string(ReplaceBatch::kCommitFiles - 1)));
}

}  // namespace
