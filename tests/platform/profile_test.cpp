// Profile (INI) functions: reads and writes as tables of file bytes before and after.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "scratch_prefix.h"
#include "windows.h"

namespace {

using namespace std::string_literals;

// The tests expect the library to resolve this Windows path to the same file as path_ built in
// SetUp, so put() and ScratchPrefix::read work on exactly the bytes the profile calls see.
const char kIni[] = "c:\\t\\test.ini";

std::string utf16le(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// Each test gets a fresh ScratchPrefix, so files written by one test never reach another; path_ is
// the host-side location of kIni.
class Profile : public ::testing::Test {
 protected:
  void SetUp() override { path_ = prefix_.dir() / "drive_c" / "t" / "test.ini"; }
  // Sets up the file for one table row. The old file is removed first, with an error_code so that
  // an absent file is not an error, so a row never sees the previous row's bytes. nullopt leaves
  // no file but makes sure its folder exists, so a missing file is tested apart from a missing
  // folder.
  void put(const std::optional<std::string>& bytes) {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    if (bytes) ScratchPrefix::write(path_, *bytes);
    else std::filesystem::create_directories(path_.parent_path());
  }
  ScratchPrefix prefix_;
  std::filesystem::path path_;
};

// One call to GetPrivateProfileStringA and its result. A nullptr section or key asks for a
// NUL-separated list instead of a single value, and expected holds the bytes counted by the return
// value, without the final terminator.
struct ReadRow {
  const char* what;
  std::optional<std::string> file;
  const char* section;
  const char* key;
  const char* def;
  std::string expected;
  // Passed to the API as the buffer length; rows that test truncation set it small, and the
  // long-value row sets it just above the value's length.
  DWORD size = 64;
};

TEST_F(Profile, Reads) {
  // Built with the s suffix so the NUL between a and b stays in the string; a std::string built
  // from a plain char array would stop at it.
  const std::string nul_file = "[S]\r\nk=a\0b\r\nz=1\r\n"s;
  // Longer than 65535 bytes; its row passes size 70002, so n is 70000, n+1 is not equal to size,
  // and the row counts as whole rather than cut.
  const std::string long_value(70000, 'v');
  const ReadRow rows[] = {
      {"names ignore case", "[Sec]\r\nKey=Value\r\n", "sEC", "kEY", "d", "Value"},
      {"caller's blanks ignored", "[Sec]\r\nKey=Value\r\n", " Sec ", "\tKey ", "d", "Value"},
      {"blanks in the file ignored", "  [ Option ]\r\n key \t=  v a l \t\r\n", "Option", "key", "d", "v a l"},
      {"section ends at first ]", "[A]]junk\r\nk=1\r\n", "A", "k", "d", "1"},
      {"double quotes stripped", "[S]\r\nk=\"  q  \"\r\n", "S", "k", "d", "  q  "},
      {"single quotes stripped", "[S]\r\nk='x'\r\n", "S", "k", "d", "x"},
      {"mismatched quotes stay", "[S]\r\nk=\"x'\r\n", "S", "k", "d", "\"x'"},
      {"a lone quote stays", "[S]\r\nk=\"\r\n", "S", "k", "d", "\""},
      {"quotes in key names stay", "[S]\r\n\"k\"=1\r\n", "S", "\"k\"", "d", "1"},
      {"comment is no key", "[S]\r\n  ;k=1\r\nk=2\r\n", "S", "k", "d", "2"},
      {"only a comment", "[S]\r\n;k=1\r\n", "S", "k", "d", "d"},
      {"# is no comment", "[S]\r\n#k=1\r\n", "S", "#k", "d", "1"},
      {"; inside a value", "[S]\r\nk=a;b\r\n", "S", "k", "d", "a;b"},
      {"lines before any section", "k=0\r\n[S]\r\n", "S", "k", "d", "d"},
      {"line without =", "[S]\r\nk\r\n", "S", "k", "d", "d"},
      {"empty key name", "[S]\r\n=val\r\n", "S", "", "d", "val"},
      {"first duplicate key wins", "[S]\r\nk=1\r\nk=2\r\n", "S", "k", "d", "1"},
      {"only first duplicate section", "[S]\r\na=1\r\n[S]\r\nb=2\r\n", "S", "b", "d", "d"},
      {"LF endings", "[S]\nk=1\nj=2\n", "S", "j", "d", "2"},
      {"CR endings", "[S]\rk=1\rj=2\r", "S", "j", "d", "2"},
      {"missing key: default less trailing blanks", "[S]\r\n", "S", "k", " d \t ", " d"},
      {"missing section", "[S]\r\nk=1\r\n", "T", "k", "d", "d"},
      {"null default", "[S]\r\n", "S", "k", nullptr, ""},
      {"UTF-16LE file", "\xff\xfe" + utf16le(u"[S]\r\nk=\u3042\r\n"), "S", "k", "d", "\x82\xa0"},
      {"UTF-8 BOM file", "\xef\xbb\xbf[S]\r\nk=\xe3\x81\x82\r\n", "S", "k", "d", "\x82\xa0"},
      {"CP932 names", "[\x93\xfa]\r\n\x96\xbc=1\r\n", "\x93\xfa", "\x96\xbc", "d", "1"},
      {"NUL byte ends the value", nul_file, "S", "k", "d", "a"},
      {"NUL byte leaves other keys", nul_file, "S", "z", "d", "1"},
      {"value cut to the buffer", "[S]\r\nk=abcdef\r\n", "S", "k", "d", "abc", 4},
      {"default cut to the buffer", "[S]\r\n", "S", "k", "abcdef", "abc", 4},
      {"very long value whole", "[S]\r\nk=" + long_value + "\r\n", "S", "k", "d", long_value, 70002},
      {"section list", "[S]\r\na=1\r\n[T]\r\n", nullptr, nullptr, "d", "S\0T\0"s},
      {"key list skips comments", "[S]\r\na=1\r\n;x=2\r\nb\r\nc=3\r\n", "S", nullptr, "d", "a\0c\0"s},
      {"key list cut with double NUL", "[S]\r\nalpha=1\r\nbeta=2\r\n", "S", nullptr, "d", "alpha\0b"s, 9},
      // Corner cases of the file's structure, as Windows reads them.
      {"tab-indented ; is a comment", "[S]\r\n\t;k=1\r\n", "S", ";k", "d", "d"},
      {"indented ; hides a header", "[S]\r\n  ;[T]\r\nk=1\r\n", nullptr, nullptr, "d", "S\0"s},
      {"keys before the first section are in none", "k=0\r\n[S]\r\n", "", "k", "d", "d"},
      {"[] is the section with the empty name", "k=0\r\n[]\r\nk=1\r\n", "", "k", "d", "1"},
      {"a blank name is the empty name", "[ ]\r\nk=1\r\n", " ", "k", "d", "1"},
      {"two ]: the name ends at the first", "[a]b]\r\nk=1\r\n", "a", "k", "d", "1"},
      {"two ]: the whole text is no name", "[a]b]\r\nk=1\r\n", "a]b", "k", "d", "d"},
      {"text after ] is ignored", "[S]k=1\r\n", "S", "k", "d", "d"},
      {"header without ]", "[S  \r\nk=1\r\n", "S", "k", "d", "1"},
      {"header without [ is no header", "S]\r\nk=1\r\n", "S", "k", "d", "d"},
      {"section list leaves out the empty name", "[]\r\n[S]\r\n[\r\n[T]\r\n", nullptr, nullptr, "d", "S\0T\0"s},
      {"key list leaves out the empty name", "[S]\r\n=v\r\nb=1\r\n", "S", nullptr, "d", "b\0"s},
  };
  // The row index and description go into every failure message through SCOPED_TRACE, because one
  // test runs the whole table.
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    const ReadRow& row = rows[i];
    SCOPED_TRACE("row " + std::to_string(i) + ": " + row.what);
    put(row.file);
    // The buffer is 8 bytes longer than the size given to the API and filled with '#', so any byte
    // written at or past row.size shows up as changed.
    std::vector<char> buffer(row.size + 8, '#');
    // A marker value, so the ERROR_MORE_DATA check below can only pass if this call set the error.
    SetLastError(0xdeadbeef);
    DWORD n = GetPrivateProfileStringA(row.section, row.key, row.def, buffer.data(), row.size, kIni);
    // ASSERT rather than EXPECT because the next lines index the buffer by n.
    ASSERT_EQ(row.expected.size(), n);
    EXPECT_EQ(row.expected, std::string(buffer.data(), n));
    EXPECT_EQ('\0', buffer[n]);
    EXPECT_EQ('#', buffer[row.size]) << "wrote past the buffer";
    // A list ends in two NULs, so a truncated list returns size-2 while a truncated single value
    // returns size-1. Example: "key list cut with double NUL" has size 9 and expects "alpha\0b",
    // so n is 7, 7+2 equals 9, the row counts as a cut list, and buffer[8] must be NUL.
    bool list = !row.section || !row.key;
    bool cut = list ? n + 2 == row.size : n + 1 == row.size;
    // For an uncut list such as "S\0T\0" (n=4) this checks buffer[3], the NUL after the last name,
    // while the check on buffer[n] above covers the second one; for a cut list it checks the extra
    // NUL after buffer[n].
    if (list) { EXPECT_EQ('\0', buffer[cut ? n + 1 : n - 1]) << "list without its double NUL"; }
    // Only cut rows check the error; rows that fit make no claim about the last error.
    if (cut) { EXPECT_EQ(static_cast<DWORD>(ERROR_MORE_DATA), GetLastError()); }
  }
}

// A missing file does not fail the read: the default is still returned, with ERROR_FILE_NOT_FOUND
// left as the last error. A zero-sized buffer returns 0 and writes nothing.
TEST_F(Profile, MissingFileAndEmptyBuffer) {
  put(std::nullopt);
  char buffer[8] = "xxxxxxx";
  SetLastError(0);
  // 3 is the length of "def" without its terminator.
  EXPECT_EQ(3u, GetPrivateProfileStringA("S", "k", "def", buffer, sizeof buffer, kIni));
  EXPECT_STREQ("def", buffer);
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  // Refilled so the zero-size call below can be seen to leave every byte alone.
  std::strcpy(buffer, "xxxxxxx");
  EXPECT_EQ(0u, GetPrivateProfileStringA("S", "k", "def", buffer, 0, kIni));
  EXPECT_STREQ("xxxxxxx", buffer);
}

// Only the leading digits count ("42A9" gives 42), a leading minus is taken and wraps in UINT,
// blanks around the number are skipped, text with no digits gives 0, and an empty value falls back
// to the default like a missing key. A number too large for 32 bits gives 0x7FFFFFFF.
TEST_F(Profile, Integers) {
  struct Row {
    const char* value;  // nullptr: no such key
    UINT expected;
  } rows[] = {{"42A9", 42}, {"-5", static_cast<UINT>(-5)}, {" 7 ", 7}, {"x", 0}, {"", 99}, {nullptr, 99},
              {"99999999999", 0x7FFFFFFF}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value ? row.value : "(missing)");
    // A row without a value writes the section alone, so the key is missing rather than empty.
    put(row.value ? "[S]\r\nk=" + std::string(row.value) + "\r\n" : "[S]\r\n");
    EXPECT_EQ(row.expected, GetPrivateProfileIntA("S", "k", 99, kIni));
  }
}

// One call to WritePrivateProfileStringA with the file before and after. A nullptr key deletes the
// section and a nullptr value deletes the key; result and error default to success, and error is
// checked only when result is FALSE.
struct WriteRow {
  const char* what;
  std::optional<std::string> before;
  const char* section;
  const char* key;
  const char* value;
  std::optional<std::string> after;  // nullopt: no file
  BOOL result = TRUE;
  DWORD error = 0;
};

TEST_F(Profile, Writes) {
  // The s suffix keeps the NUL inside the bin value. The lines mix CRLF and LF, a blank line, a
  // comment, a line without = and control bytes, and the write of k must leave all of them byte
  // for byte.
  std::string odd_lines = "[S]\r\nk=old\r\n\r\n; note\r\n  odd line\tno equals \r\nbin=\x01\x02\0\x7f\r\n[T]\nlf=1\n"s;
  std::string odd_after = odd_lines;
  // The expected file is the same bytes with only "k=old" swapped for "k=new", both 5 bytes long,
  // so every other offset stays where it was.
  odd_after.replace(odd_after.find("k=old"), 5, "k=new");
  // A 100000-byte value line sits before the key being changed; the expected file differs only in
  // "k=1" becoming "k=2".
  std::string long_line = "[S]\r\nlong=" + std::string(100000, 'L') + "\r\nk=1\r\n";
  std::string long_after = long_line;
  long_after.replace(long_after.rfind("k=1"), 3, "k=2");
  const WriteRow rows[] = {
      {"new file", std::nullopt, "S", "k", "v", std::string("[S]\r\nk=v\r\n")},
      {"key keeps place and spelling", "[S]\r\n  KeY = old \r\n;c\r\n", "S", "key", "new",
       std::string("[S]\r\nKeY=new\r\n;c\r\n")},
      {"new key after the last key", "[S]\r\na=1\r\n\r\n[T]\r\nb=2\r\n", "s", "c", "3",
       std::string("[S]\r\na=1\r\nc=3\r\n\r\n[T]\r\nb=2\r\n")},
      {"new key in a section without keys", "[S]\r\n;c\r\n[T]\r\n", "S", "k", "v",
       std::string("[S]\r\nk=v\r\n;c\r\n[T]\r\n")},
      {"new section at the end", "[App1]\r\nkey4=string4\r\n", "App3", "key5", "string5",
       std::string("[App1]\r\nkey4=string4\r\n[App3]\r\nkey5=string5\r\n")},
      {"break added before a new section", "[S]\r\na=1", "T", "x", "1", std::string("[S]\r\na=1\r\n[T]\r\nx=1\r\n")},
      {"break added before a new key", "[S]\r\na=1", "S", "b", "2", std::string("[S]\r\na=1\r\nb=2\r\n")},
      {"last line keeps its missing break", "[S]\r\na=1", "S", "a", "2", std::string("[S]\r\na=2")},
      {"LF file gets LF lines", "[S]\nk=1\n", "S", "j", "2", std::string("[S]\nk=1\nj=2\n")},
      {"blanks dropped from names, value verbatim", "", " S ", " k ", "  v  ", std::string("[S]\r\nk=  v  \r\n")},
      {"delete key", "[S]\r\na=1\r\nb=2\r\n", "S", "A", nullptr, std::string("[S]\r\nb=2\r\n")},
      {"delete missing key changes nothing", "[S]\nb=2", "S", "x", nullptr, std::string("[S]\nb=2")},
      {"delete section keeps comments", "[S]\r\n;c\r\na=1\r\n[T]\r\nb=2\r\n", "S", nullptr, nullptr,
       std::string(";c\r\n[T]\r\nb=2\r\n")},
      {"delete on a missing file creates nothing", std::nullopt, "S", "k", nullptr, std::nullopt},
      {"other lines byte for byte", odd_lines, "S", "k", "new", odd_after},
      {"very long line kept", long_line, "S", "k", "2", long_after},
      {"UTF-16LE stays UTF-16LE", "\xff\xfe" + utf16le(u"[S]\r\n;\u3042\r\nk=1\r\n"), "S", "j", "\x82\xa2",
       "\xff\xfe" + utf16le(u"[S]\r\n;\u3042\r\nk=1\r\nj=\u3044\r\n")},
      {"UTF-8 BOM stays UTF-8", "\xef\xbb\xbf[S]\nk=1\n", "S", "k", "\x82\xa0",
       std::string("\xef\xbb\xbf[S]\nk=\xe3\x81\x82\n")},
      {"line break in a value refused", "[S]\r\n", "S", "k", "a\r\n[X]", std::string("[S]\r\n"), FALSE,
       ERROR_INVALID_PARAMETER},
      {"= in a key refused", "[S]\r\n", "S", "a=b", "1", std::string("[S]\r\n"), FALSE, ERROR_INVALID_PARAMETER},
      {"] in a section refused", "[S]\r\n", "S]x", "a", "1", std::string("[S]\r\n"), FALSE, ERROR_INVALID_PARAMETER},
      // A lone lead byte would be converted into another character and never be found again.
      {"lone lead byte in a UTF-8 section refused", "\xef\xbb\xbf[S]\n"s, "s\xee", "k", "v",
       "\xef\xbb\xbf[S]\n"s, FALSE, ERROR_INVALID_PARAMETER},
      {"lone lead byte in a UTF-8 value refused", "\xef\xbb\xbf[S]\n"s, "S", "k", "v\x82",
       "\xef\xbb\xbf[S]\n"s, FALSE, ERROR_INVALID_PARAMETER},
      {"lone lead byte in a UTF-16 key refused", "\xff\xfe" + utf16le(u"[S]\r\n"), "S", "k\x82", "v",
       "\xff\xfe" + utf16le(u"[S]\r\n"), FALSE, ERROR_INVALID_PARAMETER},
      {"lone lead byte kept as it is in an ANSI file", "[S]\r\n", "s\xee", "k", "v",
       std::string("[S]\r\n[s\xee]\r\nk=v\r\n")},
      // Corner cases of the file's structure: what a write finds is what a read finds.
      {"empty section is [], keys before any section untouched", "k=0\r\n[S]\r\n", "", "k", "1",
       std::string("k=0\r\n[S]\r\n[]\r\nk=1\r\n")},
      {"delete the empty section, keys before any section stay", "k=0\r\n[]\r\nk=1\r\n[S]\r\n", "", nullptr,
       nullptr, std::string("k=0\r\n[S]\r\n")},
      {"header without ] found by a write", "[S\r\nk=1\r\n", "S", "k", "2", std::string("[S\r\nk=2\r\n")},
      {"two ]: a write finds the first name", "[a]b]\r\nk=1\r\n", "A", "k", "2", std::string("[a]b]\r\nk=2\r\n")},
      {"indented comment is not the key", "[S]\r\n  ;k=1\r\n", "S", ";k", "2", std::string("[S]\r\n  ;k=1\r\n"),
       FALSE, ERROR_INVALID_PARAMETER},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    const WriteRow& row = rows[i];
    SCOPED_TRACE("row " + std::to_string(i) + ": " + row.what);
    put(row.before);
    // A marker value, so the error check below shows what this call set.
    SetLastError(0xdeadbeef);
    EXPECT_EQ(row.result, WritePrivateProfileStringA(row.section, row.key, row.value, kIni));
    if (!row.result) { EXPECT_EQ(row.error, GetLastError()); }
    // Checks presence both ways: a row whose after is nullopt, such as a delete on a missing file,
    // must not create the file.
    EXPECT_EQ(row.after.has_value(), std::filesystem::exists(path_));
    if (row.after) { EXPECT_EQ(*row.after, ScratchPrefix::read(path_)); }
  }
  // After the last row the folder must hold only the ini itself, so no temporary or backup file is
  // left beside it.
  for (const auto& entry : std::filesystem::directory_iterator(path_.parent_path()))
    EXPECT_EQ(path_, entry.path()) << "left behind";
}

// Each failed write must report its error and leave the disk as it was.
TEST_F(Profile, WriteFailuresLeaveFilesAlone) {
  SetLastError(0);
  // The folder chain does not exist, so the write fails with ERROR_PATH_NOT_FOUND and must not
  // create any of the folders.
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", "c:\\no\\such\\folder\\x.ini"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
  EXPECT_FALSE(std::filesystem::exists(prefix_.dir() / "drive_c" / "no"));

  put("[S]\r\nk=1\r\n");
  // Removes the owner's write permission so the write cannot replace the file; the read afterwards
  // shows the old bytes are still there.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "2", kIni));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  EXPECT_EQ("[S]\r\nk=1\r\n", ScratchPrefix::read(path_));

  // A key without a section is refused, while the call with all three arguments null succeeds.
  EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", kIni));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_TRUE(WritePrivateProfileStringA(nullptr, nullptr, nullptr, kIni));  // a flush
}

// Names without a folder go to the Windows folder of the prefix: WriteProfileStringA writes
// win.ini there, a private profile named "WIN.INI" finds that same file despite the different
// case, and a bare "Other.ini" is created there with its case kept.
TEST_F(Profile, BareNamesLiveInTheWindowsFolder) {
  ASSERT_TRUE(WriteProfileStringA("Intl", "iCountry", "81"));
  EXPECT_EQ(81u, GetPrivateProfileIntA("intl", "icountry", 1, "WIN.INI"));
  char buffer[16];
  // 2 is the length of "81" without its terminator.
  EXPECT_EQ(2u, GetProfileStringA("Intl", "iCountry", "", buffer, sizeof buffer));
  EXPECT_STREQ("81", buffer);
  EXPECT_EQ(81u, GetProfileIntA("Intl", "iCountry", 1));
  EXPECT_EQ("[Intl]\r\niCountry=81\r\n", ScratchPrefix::read(prefix_.dir() / "drive_c" / "windows" / "win.ini"));

  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", "Other.ini"));
  EXPECT_EQ("[S]\r\nk=v\r\n", ScratchPrefix::read(prefix_.dir() / "drive_c" / "windows" / "Other.ini"));
}

}  // namespace
