/*
 * Checks the string helpers from strutils.h on byte strings in the CP932 code page. The fixture is
 * PrefixTest. Table-driven tests cover hex formatting, integer parsing with a default value or an
 * exception, printf-style formatting, trimming and case, and comparisons. Most cases use kHyo and
 * kSo, whose trail byte equals '\\'. They show that searches, last-character lookups and backslash
 * handling treat that byte as part of its character. Other cases cover wide-string conversion and
 * system error text.
 */
#include <gtest/gtest.h>

#include <string>

#include "prefix_fixture.h"
#include "strutils.h"
#include <windows.h>

namespace {

// CP932 characters whose second byte is '\\' (0x5C): 表 = 95 5C, ソ = 83 5C.
const std::string kHyo = "\x95\x5C";
const std::string kSo = "\x83\x5C";

class Strings : public PrefixTest {};

TEST_F(Strings, IntToHex) {
  // Digits is only a minimum width: 0xABCDE with 2 digits still gives all five, and 0 with 0
  // digits gives "0". The value -1 gives eight F's, while 0x100000000 gives nine digits.
  struct Row { int64_t value; int digits; const char* expected; } rows[] = {
      {0xD02, 4, "0D02"}, {0x15E1, 4, "15E1"}, {0, 1, "0"}, {0, 0, "0"}, {0xABCDE, 2, "ABCDE"},
      {255, 8, "000000FF"}, {-1, 4, "FFFFFFFF"}, {0x100000000LL, 4, "100000000"},
  };
  for (const auto& r : rows) EXPECT_EQ(IntToHex(r.value, r.digits), r.expected) << r.value << "," << r.digits;
}

TEST_F(Strings, StrToIntDefAcceptsDecimalAndThreeHexPrefixes) {
  // Hex wraps into int32: 0xFFFFFFFF gives -1 and $80000000 gives INT32_MIN. Decimal text outside
  // the int32 range is invalid. A sign may come before '$' but not after "0x". Leading blanks are
  // skipped, but trailing blanks make the text invalid.
  struct Row { const char* text; int32_t expected; } rows[] = {
      {"12", 12}, {"-12", -12}, {"+5", 5}, {"007", 7}, {" 7", 7},
      {"0x1F", 31}, {"0X1f", 31}, {"$1F", 31}, {"-$10", -16},
      {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
      {"0xFFFFFFFF", -1}, {"$80000000", INT32_MIN},
      // Invalid: every one gives the default.
      {"", -99}, {" ", -99}, {"-", -99}, {"0x", -99}, {"$", -99}, {"12a", -99}, {"7 ", -99},
      {"1 2", -99}, {"0x-1", -99}, {"0x1G", -99}, {"2147483648", -99}, {"-2147483649", -99},
      {"0x100000000", -99}, {"99999999999999999999999", -99}, {"1.5", -99}, {"\x95\x5C", -99},
  };
  // The default -99 equals no valid row's result, so each invalid row proves that the default was
  // returned.
  for (const auto& r : rows) EXPECT_EQ(StrToIntDef(r.text, -99), r.expected) << "'" << r.text << "'";
}

TEST_F(Strings, StrToIntRaisesConvertErrorNamingTheText) {
  EXPECT_EQ(StrToInt("0x10"), 16);
  try {
    StrToInt("abc");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    // The message quotes the rejected text exactly.
    EXPECT_EQ(e.Message(), "'abc' is not a valid integer value");
  }
  // The 64-bit variants keep the same rules: one past INT64_MAX gives the default, and sixteen hex
  // F's wrap to -1.
  EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(StrToInt64Def("9223372036854775808", 3), 3);
  EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
}

TEST_F(Strings, FormatsAsPrintfDoes) {
  EXPECT_EQ(Format("Sum=0x%s", IntToHex(0xD02, 4).c_str()), "Sum=0x0D02");
  EXPECT_EQ(Format("%d-%s-%c-%04X", 5, "x", 'c', 0xAB), "5-x-c-00AB");
  // A trail byte 0x5C followed by a real backslash passes through formatting unchanged.
  EXPECT_EQ(Format("%s", (kHyo + "\\").c_str()), kHyo + "\\");
  EXPECT_EQ(Format("none"), "none");
  std::string big(5000, 'z');
  // A result several thousand bytes long must come back whole.
  EXPECT_EQ(Format("[%s]", big.c_str()), "[" + big + "]");
}

TEST_F(Strings, TrimAndAsciiCase) {
  // Tab, CR and LF are trimmed as well as spaces.
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(Trim("   "), "");
  // ｱ is a single byte; ァ = 83 40 and ム = 83 80; a trail byte 0x61 ('a') must stay as it is.
  const std::string withTrailA = "ab\x83\x61";
  // Only "ab" changes: 0x61 here follows the lead byte 0x83, so it is a trail byte, not 'a'.
  EXPECT_EQ(UpperCase(withTrailA), "AB\x83\x61");
  EXPECT_EQ(LowerCase("AB\x83\x41"), "ab\x83\x41");
  EXPECT_EQ(CompareText("LQRay.exe", "lqray.EXE"), 0);
  // Case is ignored in ordering too: in raw ASCII 'B' sorts before 'a', but here "a" < "B".
  EXPECT_LT(CompareText("a", "B"), 0);
}

TEST_F(Strings, LocaleComparisonIgnoresCase) {
  EXPECT_EQ(AnsiCompareText("LQRay.exe", "lqray.EXE"), 0);
  EXPECT_TRUE(SameText("Lumo-Q-Ray Ver3.0.lnk", "lumo-q-ray ver3.0.LNK"));
  EXPECT_FALSE(SameText("a", "ab"));
  EXPECT_LT(AnsiCompareText("a", "B"), 0);
  EXPECT_GT(AnsiCompareText("b", "A"), 0);
  EXPECT_NE(AnsiCompareStr("abc", "ABC"), 0);
  EXPECT_EQ(AnsiCompareText(kHyo, kHyo), 0);
  // These differ only in the lead byte, so a match on the trail byte alone is not enough.
  EXPECT_NE(AnsiCompareText(kHyo, kSo), 0);
  EXPECT_EQ(AnsiUpperCase("lqray.exe"), "LQRAY.EXE");
  EXPECT_EQ(AnsiUpperCase("x" + kHyo), "X" + kHyo);
  EXPECT_EQ(AnsiLowerCase("ABC"), "abc");
}

TEST_F(Strings, MultiByteAwareLastCharAndDelimiters) {
  // A row has endsInBackslash only when its last whole character is a lone 0x5C. So kHyo, whose
  // second byte is 0x5C, does not count.
  struct Row { std::string text; std::string last; bool endsInBackslash; } rows[] = {
      {"", "", false},
      {"c:\\", "\\", true},
      {"c:", ":", false},
      {kHyo, kHyo, false},
      {"c:\\" + kHyo, kHyo, false},
      {"c:\\" + kSo + kHyo, kHyo, false},
      {kHyo + "\\", "\\", true},
      {"a\\\\", "\\", true},
      {"\x95", "\x95", false},  // a lone lead byte at the end is a character of its own
  };
  for (const auto& r : rows) {
    SCOPED_TRACE("'" + r.text + "'");
    EXPECT_EQ(AnsiLastChar(r.text), r.last);
    EXPECT_EQ(IncludeTrailingBackslash(r.text), r.endsInBackslash ? r.text : r.text + "\\");
    EXPECT_EQ(ExcludeTrailingBackslash(r.text), r.endsInBackslash ? r.text.substr(0, r.text.size() - 1) : r.text);
    // The index is 1-based, so size() points at the last byte.
    EXPECT_EQ(IsPathDelimiter(r.text, static_cast<int>(r.text.size())), r.endsInBackslash);
  }
  EXPECT_FALSE(IsPathDelimiter("a\\", 0));
  EXPECT_FALSE(IsPathDelimiter("a\\", 3));
  // Index 0 and an index past the end give false; only index 2 hits the backslash.
  EXPECT_TRUE(IsPathDelimiter("a\\", 2));
}

TEST_F(Strings, AnsiPosAndLastDelimiterSkipTrailBytes) {
  EXPECT_EQ(AnsiPos("b", "abc"), 2);
  EXPECT_EQ(AnsiPos("x", "abc"), 0);
  EXPECT_EQ(AnsiPos("", "abc"), 0);
  // Positions are 1-based, and 0 means not found. kHyo's trail byte is skipped, so only a real
  // backslash matches, here at byte 3.
  EXPECT_EQ(AnsiPos("\\", kHyo), 0);
  EXPECT_EQ(AnsiPos("\\", kHyo + "\\"), 3);
  EXPECT_EQ(AnsiPos(kHyo, "a" + kHyo), 2);
  // In "c:\\a\\" followed by kHyo, the last real delimiter is the backslash at byte 5; kHyo's
  // trail byte is not counted.
  EXPECT_EQ(LastDelimiter("\\:", "c:\\a\\" + kHyo), 5);
  EXPECT_EQ(LastDelimiter("\\:", kSo), 0);
  EXPECT_EQ(LastDelimiter("\\:", "c:x"), 2);
}

TEST_F(Strings, WideConversionsAndSystemMessages) {
  EXPECT_EQ(AnsiToWide(kHyo), u"表");
  EXPECT_EQ(WideToAnsi(u"表ソ"), kHyo + kSo);
  EXPECT_EQ(WideToAnsi(u""), "");
  std::string text = SysErrorMessage(ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(text.empty());
  // The system text comes back without a final period or newline.
  EXPECT_NE(text.back(), '.');
  EXPECT_NE(text.back(), '\n');
}

}  // namespace
