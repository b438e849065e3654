// Code pages: CP932 conversions (including trail bytes that look like '\'), multi-byte stepping,
// case mapping, comparison, and the ANSI code page taken from the registry.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "scratch_prefix.h"
#include "windows.h"

namespace {

// Sentinel stored before failing calls, so that the error checks prove the call wrote the error.
constexpr DWORD kJunk = 0xdeadbeef;

// Two-call pattern: a null buffer first returns the needed count of UTF-16 units, and the second
// call fills them. The 0xCCCC fill exposes any unit left unwritten. A failing first call gives an
// empty string.
std::u16string to_wide(UINT cp, const std::string& bytes, DWORD flags = 0) {
  int n = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(n), u'\xCCCC');
  if (n) MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  return out;
}

// The same two-call pattern toward bytes. used is passed to both calls, so after a successful fill
// it holds the second call's answer.
std::string to_bytes(UINT cp, const std::u16string& wide, BOOL* used = nullptr) {
  int n = WideCharToMultiByte(cp, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, used);
  std::string out(static_cast<size_t>(n), '\xCC');
  if (n) WideCharToMultiByte(cp, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, used);
  return out;
}

// Holds only a fresh prefix, so registry edits such as the ACP change below stay inside one test.
class CodePage : public ::testing::Test {
 protected:
  ScratchPrefix prefix_;
};

TEST_F(CodePage, Cp932RoundTrips) {
  struct Row {
    const char* what;
    std::string bytes;
    std::u16string wide;
  };
  // Rows include double-byte characters whose trail byte is 0x5C, the byte of '\'. Each must
  // survive as one character, never as a separator.
  const Row rows[] = {
      {"ascii", "C:\\dir", u"C:\\dir"},
      {"trail byte 0x5C (hyou)", "\x95\x5c", u"\u8868"},
      {"trail byte 0x5C (so) then backslash", "\x83\x5c\\", u"\u30bd\\"},
      {"hiragana", "\x82\xa0\x82\xa2", u"\u3042\u3044"},
      {"half-width katakana", "\xb1", u"\uff71"},
      {"NEC row 13 circled one", "\x87\x40", u"\u2460"},
      {"wave dash as Windows maps it", "\x81\x60", u"\uff5e"},
      {"yen sign byte stays backslash", "\x5c", u"\\"},
      {"bytes only Windows' table has", "\x80\xa0\xfd", u"\u0080\uf8f0\uf8f1"},
  };
  // Checking both directions proves each pair converts losslessly.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.wide, to_wide(932, row.bytes));
    EXPECT_EQ(row.bytes, to_bytes(932, row.wide));
  }
  // Through the ANSI code page (932 by default) and UTF-8, as file names travel.
  EXPECT_EQ(932u, GetACP());
  // 0x95 0x5C turns into the three UTF-8 bytes of U+8868. The real backslash after it survives as
  // a separator.
  EXPECT_EQ(std::string("\xe8\xa1\xa8\\a"), winapi::ansi_to_utf8("\x95\x5c\\a"));
  EXPECT_EQ(std::string("\x95\x5c\\a"), winapi::utf8_to_ansi("\xe8\xa1\xa8\\a"));
}

TEST_F(CodePage, UnrepresentableAndInvalidInput) {
  // used becomes TRUE when a character had no CP932 form and the default '?' was put in its place.
  BOOL used = FALSE;
  EXPECT_EQ("a?b", to_bytes(932, u"a\u00e9b", &used));
  EXPECT_TRUE(used);
  // A surrogate pair is one character, so it yields one '?' and not two.
  EXPECT_EQ("a?b", to_bytes(932, u"a\U0001F600b", &used)) << "one default for a surrogate pair";
  EXPECT_EQ(std::string("a?b"), winapi::utf8_to_ansi("a\xc3\xa9" "b"));
  // Preset to TRUE, so that the FALSE proves the call cleared it.
  used = TRUE;
  to_bytes(932, u"plain", &used);
  EXPECT_FALSE(used);

  // A lead byte at the end, and an unassigned double-byte code.
  EXPECT_EQ(u"a\u30fb", to_wide(932, "a\x81"));
  // An unassigned code decodes to U+30FB, the same result as the lead byte cut off above.
  EXPECT_EQ(u"\u30fbz", to_wide(932, "\x85\x40z"));
  SetLastError(kJunk);
  // With MB_ERR_INVALID_CHARS the same cut input fails outright, returning zero.
  EXPECT_EQ(0, MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "a\x81", 2, nullptr, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION), GetLastError());
  SetLastError(kJunk);
  EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xc3(", 2, nullptr, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION), GetLastError());
  // Without the flag, invalid UTF-8 becomes U+FFFD and the '(' after it is kept.
  EXPECT_EQ(u"\ufffd(", to_wide(CP_UTF8, "\xc3("));
  // An unpaired high surrogate encodes as EF BF BD, the UTF-8 form of U+FFFD.
  const char16_t lone[] = {u'a', 0xd800, u'b'};
  EXPECT_EQ("a\xef\xbf\xbd" "b", to_bytes(CP_UTF8, std::u16string(lone, 3)));
}

// The one UTF-8 decoder, in its two lenient forms: invalid input becomes U+FFFD (conversions),
// or each byte that starts no valid sequence stands for itself (registry hives edited by hand).
TEST(Utf8Decoding, InvalidSequencesReplacedOrKept) {
  struct Row {
    const char* what;
    std::string bytes;
    std::u16string replaced;
    std::u16string kept;
  };
  // replaced is the result with invalid input turned into U+FFFD; kept is the result where each
  // bad byte stands for itself. For "caf\xe9", 0xE9 starts a three-byte sequence but the string
  // ends, so replaced ends in U+FFFD and kept ends in U+00E9. A sequence cut short collapses to
  // one U+FFFD but keeps one unit per byte.
  const Row rows[] = {
      {"valid two, three and four bytes", "\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80", u"\u00e9\u65e5\U0001F600",
       u"\u00e9\u65e5\U0001F600"},
      {"stray byte", "caf\xe9", u"caf\ufffd", u"caf\u00e9"},
      {"lone continuation byte", "a\x80z", u"a\ufffdz", u"a\u0080z"},
      {"sequence cut at the end", "a\xe6\x97", u"a\ufffd", u"a\u00e6\u0097"},
      {"sequence cut by ASCII", "\xe6\x97z", u"\ufffdz", u"\u00e6\u0097z"},
      {"overlong encoding", "\xe0\x80\xaf", u"\ufffd", u"\u00e0\u0080\u00af"},
      {"encoded surrogate", "\xed\xa0\x80", u"\ufffd", u"\u00ed\u00a0\u0080"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", u"\ufffd", u"\u00f4\u0090\u0080\u0080"},
      {"never a lead byte", "\xc0\xff", u"\ufffd\ufffd", u"\u00c0\u00ff"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.replaced, winapi::utf8_to_utf16(row.bytes));
    EXPECT_EQ(row.kept, winapi::utf8_to_utf16_keeping_bytes(row.bytes));
  }
}

TEST_F(CodePage, BufferProtocolAndParameterErrors) {
  WCHAR wide[8];
  // Every unit is prefilled, so a unit the call did not write keeps 0xCCCC.
  std::fill(std::begin(wide), std::end(wide), 0xCCCC);
  // -1: the terminator is converted and counted.
  EXPECT_EQ(3, MultiByteToWideChar(932, 0, "\x95\x5c" "a", -1, wide, 8));
  EXPECT_EQ(u'\u8868', wide[0]);
  EXPECT_EQ(u'a', wide[1]);
  EXPECT_EQ(u'\0', wide[2]);
  // Three units are counted, and the fourth is untouched: nothing is written past the returned
  // length.
  EXPECT_EQ(0xCCCC, wide[3]);

  char bytes[8];
  std::memset(bytes, 0xCC, sizeof(bytes));
  SetLastError(kJunk);
  // Two kanji need four bytes but only three are offered. The call fails with zero instead of
  // writing a shortened string.
  EXPECT_EQ(0, WideCharToMultiByte(932, 0, u"\u8868\u8868", 2, bytes, 3, nullptr, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());

  struct Row {
    const char* what;
    std::function<int()> call;
    DWORD error;
  };
  // defchar and used are non-null only in the UTF-8 rows, which must reject them.
  char defchar[] = "?";
  BOOL used;
  // Every row must return zero and set exactly the listed error.
  const Row rows[] = {
      {"null source", [&] { return MultiByteToWideChar(932, 0, nullptr, 1, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"zero length", [&] { return MultiByteToWideChar(932, 0, "a", 0, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"negative size", [&] { return MultiByteToWideChar(932, 0, "a", 1, wide, -1); }, ERROR_INVALID_PARAMETER},
      {"unknown code page", [&] { return MultiByteToWideChar(12345, 0, "a", 1, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"bad flags", [&] { return MultiByteToWideChar(932, 0x8000, "a", 1, wide, 8); }, ERROR_INVALID_FLAGS},
      {"UTF-8 with flags", [&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, wide, 8); },
       ERROR_INVALID_FLAGS},
      {"UTF-8 with a default char",
       [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, bytes, 8, defchar, nullptr); }, ERROR_INVALID_PARAMETER},
      {"UTF-8 with used flag", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, bytes, 8, nullptr, &used); },
       ERROR_INVALID_PARAMETER},
      {"null wide source", [&] { return WideCharToMultiByte(932, 0, nullptr, 1, bytes, 8, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    SetLastError(kJunk);
    EXPECT_EQ(0, row.call());
    EXPECT_EQ(row.error, GetLastError());
  }
}

TEST_F(CodePage, LeadBytesAndStepping) {
  // The one-argument form uses the ANSI code page, 932 here.
  EXPECT_TRUE(IsDBCSLeadByte(0x95));
  EXPECT_TRUE(IsDBCSLeadByteEx(932, 0xfc));
  EXPECT_FALSE(IsDBCSLeadByteEx(932, 0x5c));
  // 0xA0 is not a CP932 lead byte, but the same byte is one in code page 936.
  EXPECT_FALSE(IsDBCSLeadByteEx(932, 0xa0));
  EXPECT_FALSE(IsDBCSLeadByteEx(932, 0xb1));  // half-width katakana is one byte
  EXPECT_TRUE(IsDBCSLeadByteEx(936, 0xa0));
  EXPECT_FALSE(IsDBCSLeadByteEx(1252, 0x95));

  // "X" hyou "\" so "\": trail bytes 0x5C are never taken for separators.
  const char s[] = "X\x95\x5c\\\x83\x5c\\";
  // p walks one character at a time. Each step records its offset, so the two-byte characters show
  // up as jumps of two.
  const char* p = s;
  std::vector<ptrdiff_t> steps;
  while (*p) {
    p = CharNextA(p);
    steps.push_back(p - s);
  }
  // The offsets are X 0→1, 0x95 0x5C 1→3, '\' 3→4, 0x83 0x5C 4→6, '\' 6→7. Offset 7 is the
  // terminator.
  EXPECT_EQ((std::vector<ptrdiff_t>{1, 3, 4, 6, 7}), steps);
  EXPECT_EQ(s + 7, CharNextA(s + 7)) << "stays on the terminator";
  struct Row {
    ptrdiff_t from;
    ptrdiff_t expected;
  };
  // CharPrevA retraces the same boundaries backward and never steps into a trail byte. Starting at
  // 0 it stays at 0.
  for (const Row& row : {Row{7, 6}, Row{6, 4}, Row{4, 3}, Row{3, 1}, Row{1, 0}, Row{0, 0}}) {
    EXPECT_EQ(s + row.expected, CharPrevA(s, s + row.from)) << "from " << row.from;
  }
  // A lead byte just before the terminator stands alone.
  const char cut[] = "a\x95";
  // From a lead byte with only the terminator after it, the step is one byte, landing on the
  // terminator rather than past it.
  EXPECT_EQ(cut + 2, CharNextA(cut + 1));
}

TEST_F(CodePage, CaseMappingKeepsDoubleByteCharacters) {
  char s[] = "abc\x95\x5cxyz\x82\x81";  // abc hyou xyz fullwidth-a
  CharUpperA(s);
  // ASCII letters change case, and the 0x5C trail byte of hyou is left alone. Fullwidth a (0x82
  // 0x81) becomes fullwidth A (0x82 0x60) as one character.
  EXPECT_STREQ("ABC\x95\x5cXYZ\x82\x60", s);
  CharLowerA(s);
  EXPECT_STREQ("abc\x95\x5cxyz\x82\x81", s);
  char buffer[] = "abcd";
  // Only the given count of characters is converted, and that count is returned.
  EXPECT_EQ(2u, CharUpperBuffA(buffer, 2));
  EXPECT_STREQ("ABcd", buffer);
  // A character in the low word instead of a pointer.
  EXPECT_EQ(reinterpret_cast<LPSTR>(static_cast<uintptr_t>('Q')),
            CharUpperA(reinterpret_cast<LPSTR>(static_cast<uintptr_t>('q'))));
}

TEST_F(CodePage, Comparison) {
  struct Row {
    const char* a;
    const char* b;
    int ordinal_case;  // lstrcmpA
    int ignoring_case;  // lstrcmpiA
  };
  // lstrcmpA does not order by bytes. Lowercase "abc" sorts before "ABC", symbols sort before
  // digits, and digits sort before letters. Results are compared as -1, 0 or 1.
  const Row rows[] = {
      {"abc", "ABC", -1, 0},
      {"ABC", "abd", -1, -1},
      {"Zebra", "apple", 1, 1},
      {"a_b", "a1", -1, -1},   // symbols sort before digits
      {"a1", "aa", -1, -1},    // digits before letters
      {"", "a", -1, -1},
      {"\x82\xa0", "\x82\xa2", -1, -1},
      {"Program files", "PROGRAM FILES", -1, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.a) + " vs " + row.b);
    EXPECT_EQ(row.ordinal_case, lstrcmpA(row.a, row.b));
    EXPECT_EQ(row.ignoring_case, lstrcmpiA(row.a, row.b));
    // Swapping the arguments must flip the sign.
    EXPECT_EQ(-row.ignoring_case, lstrcmpiA(row.b, row.a));
  }
  // With counts of 3, only "abc" and "ABC" are compared, so the differing fourth characters never
  // count.
  EXPECT_EQ(CSTR_EQUAL, CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, "abcX", 3, "ABCY", 3));
  SetLastError(kJunk);
  EXPECT_EQ(0, CompareStringA(LOCALE_USER_DEFAULT, 0x40000000, "a", -1, "b", -1));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_FLAGS), GetLastError());
  EXPECT_EQ(0, lstrlenA(nullptr));
  // Counts bytes, not characters: a two-byte kanji plus "ab" gives 4.
  EXPECT_EQ(4, lstrlenA("\x95\x5c" "ab"));
  // Under the default ANSI code page 932 the user locale is 0x0411.
  EXPECT_EQ(0x0411u, GetUserDefaultLCID());
}

TEST_F(CodePage, AnsiCodePageComesFromTheRegistry) {
  winapi::prefix_dir();
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Nls\\CodePage", 0,
                                           nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  // Size 5 includes the terminator of "1252".
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "ACP", 0, REG_SZ, reinterpret_cast<const BYTE*>("1252"), 5));
  RegCloseKey(key);
  // Called between the registry write and GetACP, so the new value is the one read.
  winapi::reset_code_page_cache();
  EXPECT_EQ(1252u, GetACP());
  // The OEM code page, lead bytes, ANSI decoding and the user locale all follow the new ANSI code
  // page 1252. Under it, 0xE9 decodes as e-acute.
  EXPECT_EQ(437u, GetOEMCP());
  EXPECT_FALSE(IsDBCSLeadByte(0x95));
  EXPECT_EQ(std::string("caf\xc3\xa9"), winapi::ansi_to_utf8("caf\xe9"));
  EXPECT_EQ(0x0409u, GetUserDefaultLCID());
}

}  // namespace
