// The entry-name rule every archiver library applies before a name becomes a path: judged on the
// code-page form (932 here), double-byte aware.
#include "entry_path.h"

#include <gtest/gtest.h>

#include "test_prefix.h"

namespace {

using arcnames::check_entry_path;
using arcnames::check_utf8_entry_path;
using arcnames::Separators;

constexpr unsigned kJapanese = 932;

class EntryPath : public ::testing::Test {
 protected:
  lqrtest::ScratchPrefix prefix_{"entry-path"};
};

TEST_F(EntryPath, Utf8NamesJudgedInTheirCodePageForm) {
  struct Row {
    const char* name;
    bool safe;
  } rows[] = {
      {"a.txt", true}, {"dir/sub/a.txt", true}, {"\xE6\x97\xA5\xE6\x9C\xAC.txt", true}, {".hidden", true},
      {"a..b", true},   {"", false},   {"/x", false},   {"\\x", false},   {"C:x", false},   {"C:\\x", false},
      {"\\\\server\\share\\x", false}, {"//server/share/x", false}, {"..", false}, {"../x", false},
      {"a/../../x", false}, {"a\\..\\x", false}, {"a/./b", false}, {"a:b", false}, {"a//b", false},
      {"a/", false},    {"a.", false},  {"a ", false},  {"dir./x", false}, {"CON", false}, {"con.txt", false},
      {"LPT1", false},  {"COM9.log", false}, {"console", true}, {"a\x01" "b", false}, {"a\nb", false},
      {"a*b", false},   {"a?b", false}, {"a|b", false}, {"\xC0\xAF", false}, {"\xFF", false},
      {"x/\xED\xA0\x80", false},
      // Characters that the conversion turns into a separator or into another character.
      {"docs/..\xC2\xA5..\xC2\xA5..\xC2\xA5tmp\xC2\xA5x", false},  // ..¥..¥..¥tmp¥x
      {"a\xC2\xA5" "b", false},                                    // ¥ becomes '\'
      {"PROGRA\xE2\x80\xBE" "1/x", false},                         // ‾ becomes '~'
      {"\xEF\xBF\xBD", false},                                     // U+FFFD: not in the code page
      {"caf\xC3\xA9", false},                                      // é: not in the code page
      // 表, ソ and 能 end in the byte 0x5C; ｱ is a single byte: all plain characters.
      {"\xE8\xA1\xA8/\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88/\xE8\x83\xBD.txt", true},
      {"\xEF\xBD\xB1", true},
      // Device names, also with blanks before the dot or a superscript port number.
      {"CON .txt", false}, {"x/nul.tar.gz", false}, {"COM\xC2\xB9", false}, {"conin$", false},
      {"\xEF\xBC\xA3\xEF\xBC\xAF\xEF\xBC\xAE", true},  // ＣＯＮ in full width is an ordinary name
  };
  for (const Row& r : rows) {
    arcnames::EntryPath p = check_utf8_entry_path(r.name, kJapanese);
    EXPECT_EQ(p.ok(), r.safe) << "name: " << r.name << (p.ok() ? "" : std::string(" refused: ") + p.refusal);
    EXPECT_EQ(p.parts.empty(), !r.safe) << "name: " << r.name;
  }
  EXPECT_FALSE(check_utf8_entry_path(std::string(256, 'a'), kJapanese).ok());
  EXPECT_EQ(check_utf8_entry_path(std::string(255, 'a'), kJapanese).parts.size(), 1u);
  EXPECT_FALSE(check_utf8_entry_path(std::string("a\0b", 3), kJapanese).ok());
}

TEST_F(EntryPath, CodePageComponentsAreSplitDoubleByteAware) {
  // 表 is 0x95 0x5C, ソ is 0x83 0x5C.
  arcnames::EntryPath p = check_entry_path("\x95\x5C/\x83\x5C.txt", Separators::Slash, kJapanese);
  ASSERT_TRUE(p.ok()) << p.refusal;
  EXPECT_EQ(p.parts, (std::vector<std::string>{"\x95\x5C", "\x83\x5C.txt"}));
  p = check_entry_path("a\\\x95\x5C\\b", Separators::SlashOrBackslash, kJapanese);
  ASSERT_TRUE(p.ok()) << p.refusal;
  EXPECT_EQ(p.parts, (std::vector<std::string>{"a", "\x95\x5C", "b"}));
  // 0x7C after a lead byte is a trail byte, not '|'.
  EXPECT_TRUE(check_entry_path("\x83\x7C", Separators::Slash, kJapanese).ok());

  struct Row {
    const char* name;
    Separators separators;
  } refused[] = {
      {"a\\b", Separators::Slash},            // a separator inside a component
      {"..\\x", Separators::SlashOrBackslash},
      {"a\\..\\..\\x", Separators::SlashOrBackslash},
      {"\\x", Separators::SlashOrBackslash},
      {"x\\", Separators::SlashOrBackslash},
      {"a\x95", Separators::Slash},           // a lead byte cut at the end
      {"a\x95/b", Separators::Slash},         // ... would swallow the separator after it
      {"\x81\x20", Separators::Slash},        // a lead byte with no valid trail byte
      {"C:x", Separators::Slash},
      {"x/AUX", Separators::SlashOrBackslash},
  };
  for (const Row& r : refused)
    EXPECT_FALSE(check_entry_path(r.name, r.separators, kJapanese).ok()) << "name: " << r.name;
}

TEST_F(EntryPath, ExactConversionOnly) {
  EXPECT_EQ(arcnames::exact_code_page_name("\xE8\xA1\xA8", kJapanese), std::optional<std::string>("\x95\x5C"));
  EXPECT_EQ(arcnames::exact_code_page_name("\xC2\xA5", kJapanese), std::nullopt);
  EXPECT_EQ(arcnames::exact_code_page_name("\xE2\x80\xBE", kJapanese), std::nullopt);
  EXPECT_EQ(arcnames::exact_code_page_name("\xC3\xA9", 1252), std::optional<std::string>("\xE9"));
}

TEST_F(EntryPath, LengthsAndPrintableNames) {
  EXPECT_EQ(arcnames::path_chars("C:\\\x95\x5C\xB1", kJapanese), 5u);  // C:\表ｱ
  struct Row {
    std::string name;
    bool utf8;
    std::string shown;
  } rows[] = {
      {"plain\\name.txt", false, "plain\\name.txt"},
      {"a\x1B[2Jb", false, "a\\x1B[2Jb"},
      {"line\r\nbreak\x7F", false, "line\\x0D\\x0Abreak\\x7F"},
      {std::string("nul\0tail", 8), false, "nul\\x00tail"},
      {"\x95\x5C", false, "\x95\x5C"},
      {"csi\xC2\x9B" "31m \xC3\xA9", true, "csi\\u009B31m \xC3\xA9"},
  };
  for (const Row& r : rows) EXPECT_EQ(arcnames::printable_name(r.name, r.utf8), r.shown);
}

}  // namespace
