/*
 * Checks FindFirst, FindNext and FindClose against a fixed directory tree that holds one entry per
 * attribute of interest, plus a file named with kHyo. MakeTree builds the tree under c:\fw\scan on
 * first use and returns the existing tree afterwards, so every test sees the same entries. Search
 * drains one search into a list of names and attribute words, and the tests compare these lists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "filesearch.h"
#include "pathutils.h"
#include "prefix_fixture.h"
#include "streams.h"

namespace {

const std::string kHyo = "\x95\x5C";  // 表: its second byte is '\\'

struct Entry {
  std::string name;
  int32_t attr;
};

// Stores the FindFirst result through firstResult when given, then collects entries until a
// nonzero code. That code must be ERROR_NO_MORE_FILES, not some other error.
std::vector<Entry> Search(const std::string& pattern, int32_t attr, int32_t* firstResult = nullptr) {
  std::vector<Entry> found;
  TSearchRec f;
  int32_t r = FindFirst(pattern, attr, f);
  if (firstResult) *firstResult = r;
  while (r == 0) {
    found.push_back({f.Name, f.Attr});
    r = FindNext(f);
  }
  EXPECT_EQ(r, ERROR_NO_MORE_FILES) << pattern;
  FindClose(f);
  FindClose(f);  // closing twice is harmless
  return found;
}

std::vector<std::string> Names(const std::vector<Entry>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  return names;
}

class FileSearch : public PrefixTest {
 protected:
  // c:\fw\scan with one entry of each interesting kind.
  static std::string MakeTree() {
    std::string dir = "c:\\fw\\scan";
    // An existing directory is taken as already built, so later tests reuse the tree the first one
    // made.
    if (DirectoryExists(dir)) return dir;
    EXPECT_TRUE(ForceDirectories(dir));
    struct Item { const char* name; DWORD attr; bool folder; } items[] = {
        {"plain.txt", FILE_ATTRIBUTE_ARCHIVE, false},
        {"hidden.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, false},
        {"system.txt", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE, false},
        {"readonly.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, false},
        {"compressed.txt", FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_ARCHIVE, false},
        {"sub", FILE_ATTRIBUTE_DIRECTORY, true},
        {"hsub", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN, true},
        {"ssub", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM, true},
        {"csub", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, true},
    };
    for (const auto& item : items) {
      std::string path = dir + "\\" + item.name;
      if (item.folder)
        EXPECT_TRUE(CreateDir(path));
      else
        TFileStream(path, fmCreate).WriteBuffer("x", 1);
      // The directory bit cannot be set through SetFileAttributesA, so it is masked off here; the
      // next line checks it as part of the full word.
      EXPECT_TRUE(SetFileAttributesA(path.c_str(), item.attr & ~FILE_ATTRIBUTE_DIRECTORY)) << path;
      EXPECT_EQ(GetFileAttributesA(path.c_str()), item.attr) << path;
    }
    // Two bytes, so its size differs from the one-byte files.
    TFileStream(dir + "\\" + kHyo + ".txt", fmCreate).WriteBuffer("xy", 2);
    return dir;
  }
};

// Plain, read-only, archive and compressed files pass every filter. Hidden, system and directory
// entries appear only when their bit is asked for, so faHidden lists hidden.txt but not hsub,
// which also needs faDirectory.
TEST_F(FileSearch, AttributeFilter) {
  std::string dir = MakeTree();
  using V = std::vector<std::string>;
  const V files = {"compressed.txt", "plain.txt", "readonly.txt", kHyo + ".txt"};
  // In the file system's order: upper-cased names, "." and ".." first.
  struct Row { int32_t attr; V expected; } rows[] = {
      // Directory alone: no hidden or system entries, but plain files still come.
      {faDirectory, {".", "..", "compressed.txt", "csub", "plain.txt", "readonly.txt", "sub", kHyo + ".txt"}},
      {0xFF, {".", "..", "compressed.txt", "csub", "hidden.txt", "hsub", "plain.txt", "readonly.txt", "ssub", "sub",
              "system.txt", kHyo + ".txt"}},
      {faAnyFile, {".", "..", "compressed.txt", "csub", "hidden.txt", "hsub", "plain.txt", "readonly.txt", "ssub",
                   "sub", "system.txt", kHyo + ".txt"}},
      {0, files},
      {faReadOnly | faArchive, files},
      {faReadOnly | faHidden | faSysFile | faArchive, {"compressed.txt", "hidden.txt", "plain.txt", "readonly.txt",
                                                       "system.txt", kHyo + ".txt"}},
      {faDirectory | faHidden | faSysFile, {".", "..", "compressed.txt", "csub", "hidden.txt", "hsub", "plain.txt",
                                            "readonly.txt", "ssub", "sub", "system.txt", kHyo + ".txt"}},
      {faHidden, {"compressed.txt", "hidden.txt", "plain.txt", "readonly.txt", kHyo + ".txt"}},
  };
  for (const auto& r : rows) EXPECT_EQ(Names(Search(dir + "\\*.*", r.attr)), r.expected) << "attr " << r.attr;
}

TEST_F(FileSearch, RecordsCarryTheFullAttributeWordSizeAndTime) {
  std::string dir = MakeTree();
  for (const auto& e : Search(dir + "\\*.*", 0xFF)) {
    if (e.name == "." || e.name == "..") continue;
    // The attribute word comes through whole, including bits such as compressed and
    // not-content-indexed.
    EXPECT_EQ(static_cast<DWORD>(e.attr), GetFileAttributesA((dir + "\\" + e.name).c_str())) << e.name;
  }
  TSearchRec f;
  ASSERT_EQ(FindFirst(dir + "\\" + kHyo + ".txt", faAnyFile, f), 0);
  EXPECT_EQ(f.Name, kHyo + ".txt");
  EXPECT_EQ(f.Size, 2);
  EXPECT_EQ(f.Attr, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(f.Time, FileAge(dir + "\\" + kHyo + ".txt"));
  EXPECT_EQ(std::string(f.FindData.cFileName), f.Name);
  FindClose(f);
  // FindClose resets the handle, which is why Search can close a search twice.
  EXPECT_EQ(f.FindHandle, INVALID_HANDLE_VALUE);
}

TEST_F(FileSearch, NothingFound) {
  std::string dir = MakeTree();
  struct Row { std::string pattern; int32_t attr; } rows[] = {
      {dir + "\\*.zzz", faAnyFile},
      {dir + "\\missing\\*.*", faAnyFile},
      {"c:\\fw\\nowhere\\*.*", 0xFF},
      {dir + "\\hidden.txt", faDirectory},  // exists, but filtered out: the search closes itself
      {dir + "\\hsub", faReadOnly},
  };
  // After a failed FindFirst the handle is already invalid, FindNext still fails, and FindClose
  // may still be called.
  for (const auto& r : rows) {
    TSearchRec f;
    int32_t result = FindFirst(r.pattern, r.attr, f);
    EXPECT_NE(result, 0) << r.pattern;
    EXPECT_EQ(f.FindHandle, INVALID_HANDLE_VALUE) << r.pattern;
    EXPECT_NE(FindNext(f), 0);
    FindClose(f);
  }
  int32_t first = -1;
  // A name that exists but is filtered out ends with ERROR_NO_MORE_FILES rather than a not-found
  // code.
  Search(dir + "\\hidden.txt", faDirectory, &first);
  EXPECT_EQ(first, ERROR_NO_MORE_FILES);
}

TEST_F(FileSearch, WildcardsFollowWindows) {
  std::string dir = MakeTree();
  using V = std::vector<std::string>;
  // Matching ignores case, and ? takes exactly one character, so sub itself is not listed.
  EXPECT_EQ(Names(Search(dir + "\\P*.TXT", faAnyFile)), V{"plain.txt"});
  EXPECT_EQ(Names(Search(dir + "\\?sub", faAnyFile)), (V{"csub", "hsub", "ssub"}));
  EXPECT_EQ(Names(Search(dir + "\\" + kHyo + "*", faAnyFile)), V{kHyo + ".txt"});
}

}  // namespace
