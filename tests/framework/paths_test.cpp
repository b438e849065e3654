/*
 * Checks the path helpers: splitting a name into folder, file, extension and drive; replacing
 * extensions; building relative paths; expanding against the current folder; existence tests;
 * making and removing folders; attributes and file ages. The kHyo rows check that both bytes of
 * the double-byte character are handled as one unit, not as a separator. Tests that touch the disk
 * work in fresh folders from MakeFolder below c:\fw.
 */
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "datetime.h"
#include "pathutils.h"
#include "prefix_fixture.h"
#include "strutils.h"

namespace {

const std::string kHyo = "\x95\x5C";  // 表: its second byte is '\\'

class Paths : public PrefixTest {};

TEST_F(Paths, SplittingNames) {
  // ExtractFileDir drops the trailing separator except after a root or another separator: "c:\\"
  // stays as it is, and "c:\\a\\\\b" keeps both backslashes. For a UNC name, the drive is the
  // server plus the share.
  struct Row { std::string name, path, dir, file, ext, drive; } rows[] = {
      {"c:\\a\\b.txt", "c:\\a\\", "c:\\a", "b.txt", ".txt", "c:"},
      {"c:\\b.txt", "c:\\", "c:\\", "b.txt", ".txt", "c:"},
      {"c:b.txt", "c:", "c:", "b.txt", ".txt", "c:"},
      {"c:", "c:", "c:", "", "", "c:"},
      {"c:\\", "c:\\", "c:\\", "", "", "c:"},
      {"c:\\a\\", "c:\\a\\", "c:\\a", "", "", "c:"},
      {"b.txt", "", "", "b.txt", ".txt", ""},
      {"\\b", "\\", "\\", "b", "", ""},
      {"c:\\a.d\\b", "c:\\a.d\\", "c:\\a.d", "b", "", "c:"},
      {"c:\\a\\.ini", "c:\\a\\", "c:\\a", ".ini", ".ini", "c:"},
      {"c:\\a\\\\b", "c:\\a\\\\", "c:\\a\\\\", "b", "", "c:"},
      {"\\\\srv\\share\\x.y", "\\\\srv\\share\\", "\\\\srv\\share", "x.y", ".y", "\\\\srv\\share"},
      // The last byte of 表 is not a separator.
      {"c:\\" + kHyo, "c:\\", "c:\\", kHyo, "", "c:"},
      {"c:\\" + kHyo + "\\x.txt", "c:\\" + kHyo + "\\", "c:\\" + kHyo, "x.txt", ".txt", "c:"},
      {"c:\\d\\" + kHyo + ".t" + kHyo, "c:\\d\\", "c:\\d", kHyo + ".t" + kHyo, ".t" + kHyo, "c:"},
  };
  for (const auto& r : rows) {
    // SCOPED_TRACE tags each failure with the row's name, since one row checks five functions.
    SCOPED_TRACE("'" + r.name + "'");
    EXPECT_EQ(ExtractFilePath(r.name), r.path);
    EXPECT_EQ(ExtractFileDir(r.name), r.dir);
    EXPECT_EQ(ExtractFileName(r.name), r.file);
    EXPECT_EQ(ExtractFileExt(r.name), r.ext);
    EXPECT_EQ(ExtractFileDrive(r.name), r.drive);
  }
}

TEST_F(Paths, ChangeFileExt) {
  // Only the last dot of the file part counts: "a.b.c" with "" gives "a.b". A dot in a folder name
  // such as "x.d" is ignored, so the extension is appended instead.
  struct Row { const char* name; const char* ext; const char* expected; } rows[] = {
      {"a.txt", ".ini", "a.ini"}, {"a", ".ini", "a.ini"}, {"a.b.c", "", "a.b"},
      {"c:\\x.d\\a", ".e", "c:\\x.d\\a.e"}, {"c:\\x.d\\", ".e", "c:\\x.d\\.e"}, {"", ".e", ".e"},
  };
  for (const auto& r : rows) EXPECT_EQ(ChangeFileExt(r.name, r.ext), r.expected) << r.name;
}

TEST_F(Paths, ExtractRelativePath) {
  struct Row { std::string base, dest, expected; } rows[] = {
      {"c:\\base\\", "c:\\base\\sub\\x.txt", "sub\\x.txt"},
      {"c:\\base\\", "c:\\base\\x.txt", "x.txt"},
      {"C:\\BASE\\", "c:\\base\\x.txt", "x.txt"},
      {"c:\\base\\a\\", "c:\\base\\b\\x.txt", "..\\b\\x.txt"},
      {"c:\\base\\a\\b\\", "c:\\x.txt", "..\\..\\..\\x.txt"},
      {"c:\\base\\file.ext", "c:\\base\\sub\\x.txt", "sub\\x.txt"},  // the folder part of a file name
      {"c:\\base\\", "d:\\x.txt", "d:\\x.txt"},
      {"c:\\" + kHyo + "\\", "c:\\" + kHyo + "\\x.txt", "x.txt"},
      {"c:\\" + kHyo + "\\", "c:\\t\\x.txt", "..\\t\\x.txt"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(ExtractRelativePath(r.base, r.dest), r.expected) << r.base << " -> " << r.dest;
}

TEST_F(Paths, ExpandFileNameResolvesAgainstTheCurrentFolder) {
  std::string folder = MakeFolder("expand");
  ASSERT_TRUE(SetCurrentDir(folder));
  EXPECT_TRUE(SameText(GetCurrentDir(), folder)) << GetCurrentDir();
  EXPECT_TRUE(SameText(ExpandFileName("x.txt"), folder + "\\x.txt"));
  // From c:\fw\expand, ".." goes up to c:\fw and "." is dropped, which gives c:\fw\y\x.txt.
  EXPECT_TRUE(SameText(ExpandFileName("..\\y\\.\\x.txt"), "c:\\fw\\y\\x.txt"));
  // A doubled separator collapses to one.
  EXPECT_TRUE(SameText(ExpandFileName("c:\\a\\\\b"), "c:\\a\\b"));
  EXPECT_EQ(ExpandFileName(""), "");
  // A failed change leaves the current folder where it was.
  EXPECT_FALSE(SetCurrentDir(folder + "\\missing"));
  EXPECT_TRUE(SameText(GetCurrentDir(), folder));
}

TEST_F(Paths, ExistenceTests) {
  std::string folder = MakeFolder("exist");
  HANDLE h = CreateFileA((folder + "\\file.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  ASSERT_TRUE(CreateDir(folder + "\\LQRay.exe"));  // a folder with a program's name
  ASSERT_TRUE(CreateDir(folder + "\\" + kHyo));
  // FileExists holds only for files and DirectoryExists only for folders. Doubled separators and a
  // trailing backslash are tolerated, and letters match regardless of case. Wildcards are not
  // expanded, so "*.txt" finds nothing.
  struct Row { std::string name; bool file, dir; } rows[] = {
      {folder + "\\file.txt", true, false},
      {folder + "\\FILE.TXT", true, false},
      {folder + "\\\\file.txt", true, false},
      {folder + "\\LQRay.exe", false, true},
      {folder, false, true},
      {folder + "\\", false, true},
      {folder + "\\" + kHyo, false, true},
      {folder + "\\missing", false, false},
      {folder + "\\missing\\file.txt", false, false},
      {folder + "\\*.txt", false, false},
      {folder + "\\file.tx?", false, false},
      {"", false, false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(FileExists(r.name), r.file) << r.name;
    EXPECT_EQ(DirectoryExists(r.name), r.dir) << r.name;
  }
}

TEST_F(Paths, ForceDirectoriesAndRemoval) {
  std::string folder = MakeFolder("force");
  std::string deep = folder + "\\a\\" + kHyo + "\\c\\";
  // The trailing backslash is accepted, and every missing level, including the kHyo one, is
  // created.
  EXPECT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(DirectoryExists(folder + "\\a\\" + kHyo + "\\c"));
  EXPECT_TRUE(ForceDirectories(deep));  // already there
  // An empty name raises rather than returning false.
  EXPECT_THROW(ForceDirectories(""), EInOutError);
  EXPECT_FALSE(RemoveDir(folder + "\\a"));  // not empty
  EXPECT_TRUE(RemoveDir(folder + "\\a\\" + kHyo + "\\c"));
  EXPECT_FALSE(DirectoryExists(folder + "\\a\\" + kHyo + "\\c"));

  // A file in the way of a folder to be made.
  HANDLE h = CreateFileA((folder + "\\blocker").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // A file standing where a folder should be makes ForceDirectories return false rather than
  // raise.
  EXPECT_FALSE(ForceDirectories(folder + "\\blocker\\x"));
  EXPECT_TRUE(DeleteFile(folder + "\\blocker"));
  // A second delete of the same file reports failure.
  EXPECT_FALSE(DeleteFile(folder + "\\blocker"));
}

TEST_F(Paths, AttributesAndAge) {
  std::string folder = MakeFolder("attr");
  std::string name = folder + "\\f.txt";
  // For a missing file, both queries return -1 and setting attributes returns nonzero.
  EXPECT_EQ(FileAge(name), -1);
  EXPECT_EQ(FileGetAttr(name), -1);
  EXPECT_NE(FileSetAttr(name, FILE_ATTRIBUTE_HIDDEN), 0);

  HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // A known local stamp: 2019-04-05 06:07:08.
  const int32_t stamp = DateTimeToFileDate(EncodeDate(2019, 4, 5) + EncodeTime(6, 7, 8, 0));
  FILETIME local, utc;
  ASSERT_TRUE(DosDateTimeToFileTime(static_cast<WORD>(stamp >> 16), static_cast<WORD>(stamp & 0xFFFF), &local));
  // SetFileTime takes UTC, so the local time is converted first. FileAge reports the local DOS
  // stamp again, so it must equal stamp.
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &utc));
  CloseHandle(h);
  EXPECT_EQ(FileAge(name), stamp);
  EXPECT_EQ(FileAge(folder), -1);  // a folder has no file age

  EXPECT_EQ(FileSetAttr(name, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), 0);
  // The attribute bits come back exactly as set.
  EXPECT_EQ(FileGetAttr(name), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(FileExists(name));
  EXPECT_FALSE(DeleteFile(name));  // read-only files are refused
  // Setting ARCHIVE replaces the whole attribute set, which clears read-only and lets the delete
  // succeed.
  EXPECT_EQ(FileSetAttr(name, FILE_ATTRIBUTE_ARCHIVE), 0);
  EXPECT_TRUE(DeleteFile(name));
  EXPECT_EQ(FileGetAttr(folder) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace
