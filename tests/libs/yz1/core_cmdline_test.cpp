// Command lines as the archive layer's Yz1 driver writes them, and their errors.
#include <gtest/gtest.h>

#include <map>

#include "codes.h"
#include "cmdline.h"

using namespace yz1;

namespace {

// Tells the parser which bytes open a two-byte character in code page 932 (0x81 to 0x9F and 0xE0
// to 0xFC), so a following '\' byte is read as part of that character and not as a folder
// separator.
bool cp932_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Contents the parser gets for response files named after '@': list.txt holds quoted names on CRLF
// lines, and empty.txt holds nothing. Any other path is absent, so the reader returns nullopt and
// the line fails with YZ1_ERROR_RESPONSE_READ.
std::map<std::string, std::string> g_files = {
    {"C:\\tmp\\list.txt", "\"a.txt\"\r\n\"sub\\b c.txt\"\r\n"},
    {"empty.txt", ""},
};

// with_verb is false only for lines that start straight with the archive, as in
// ExtractMemLineHasNoVerb.
std::variant<Command, CmdlineError> parse(const std::string& line, bool with_verb = true) {
  return parse_command(line, with_verb, cp932_lead, [](const std::string& p) -> std::optional<std::string> {
    auto it = g_files.find(p);
    if (it == g_files.end()) return std::nullopt;
    return it->second;
  });
}

}  // namespace

// A level or preset of -1 means the line has no -c or -y number. A bare -y sets overwrite, while
// -y0 or -y2 sets the preset and leaves overwrite false. "--" ends the options, so "-dash.txt" is
// a file name. An uppercase X still gives verb 'x'. "@empty.txt" adds no files.
TEST(Yz1Cmdline, LinesTheDriverBuilds) {
  struct Row {
    std::string line;
    char verb;
    std::string archive, base;
    std::vector<std::string> files;
    int level, preset;
    bool overwrite, quiet;
    std::optional<std::string> password;
  } rows[] = {
      {"x -+  -y -pK3B7F1G5J9M \"LQRPack.YZ1\" \"C:\\Work\\\" ", 'x', "LQRPack.YZ1", "C:\\Work\\", {}, -1, -1, true,
       false, "K3B7F1G5J9M"},
      {"c -+ -c2 -y2 -i -z1 \"C:\\a b\\p.yz1\" \"C:\\src\\\" \"a.txt\" \"sub\\b.txt\" ", 'c', "C:\\a b\\p.yz1",
       "C:\\src\\", {"a.txt", "sub\\b.txt"}, 2, 2, false, true, std::nullopt},
      {"x -+ -y0 \"p.yz1\" \"@C:\\tmp\\list.txt\"", 'x', "p.yz1", "", {"a.txt", "sub\\b c.txt"}, -1, 0, false, false,
       std::nullopt},
      {"x -+ \"p.yz1\" \"D:\\\x95\\\\\" ", 'x', "p.yz1", "D:\\\x95\\\\", {}, -1, -1, false, false, std::nullopt},
      // A double-byte character whose second byte is '\' does not end a folder name.
      {"x -+ \"p.yz1\" \"\x95\\\" ", 'x', "p.yz1", "", {"\x95\\"}, -1, -1, false, false, std::nullopt},
      {"c \"-pwith blank\" -c19 p.yz1 -- -dash.txt", 'c', "p.yz1", "", {"-dash.txt"}, 19, -1, false, false,
       "with blank"},
      {"X p.yz1 \"@empty.txt\"", 'x', "p.yz1", "", {}, -1, -1, false, false, std::nullopt},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE("row " + std::to_string(i) + ": " + r.line);
    auto res = parse(r.line);
    // ASSERT ends the row on a parse error and prints the parser's message.
    ASSERT_TRUE(std::holds_alternative<Command>(res)) << std::get<CmdlineError>(res).message;
    const Command& c = std::get<Command>(res);
    EXPECT_EQ(c.verb, r.verb);
    EXPECT_EQ(c.archive, r.archive);
    EXPECT_EQ(c.base_dir, r.base);
    EXPECT_EQ(c.files, r.files);
    EXPECT_EQ(c.level, r.level);
    EXPECT_EQ(c.preset, r.preset);
    EXPECT_EQ(c.overwrite, r.overwrite);
    EXPECT_EQ(c.quiet, r.quiet);
    EXPECT_EQ(c.password, r.password);
  }
}

// Every bad line reports YZ1_ERROR_COMMAND_NAME except a missing response file. Such lines have no
// line at all, an unknown verb, no archive, an empty archive name, -c23 (while -c19 passes), -y3,
// a non-numeric -c, or an unknown switch.
TEST(Yz1Cmdline, Errors) {
  struct Row {
    std::string line;
    int code;
  } rows[] = {
      {"", YZ1_ERROR_COMMAND_NAME},           {"q p.yz1", YZ1_ERROR_COMMAND_NAME},
      {"x", YZ1_ERROR_COMMAND_NAME},          {"x -c23 p.yz1", YZ1_ERROR_COMMAND_NAME},
      {"x -y3 p.yz1", YZ1_ERROR_COMMAND_NAME}, {"x -q p.yz1", YZ1_ERROR_COMMAND_NAME},
      {"x -cx p.yz1", YZ1_ERROR_COMMAND_NAME}, {"x p.yz1 @missing.txt", YZ1_ERROR_RESPONSE_READ},
      {"x \"\"", YZ1_ERROR_COMMAND_NAME},          {"c -k2 p.yz1", YZ1_ERROR_COMMAND_NAME},
      {"c -k p.yz1", YZ1_ERROR_COMMAND_NAME},
  };
  for (const Row& r : rows) {
    auto res = parse(r.line);
    ASSERT_TRUE(std::holds_alternative<CmdlineError>(res)) << r.line;
    EXPECT_EQ(std::get<CmdlineError>(res).code, r.code) << r.line;
  }
}

// Without -c the level is 3. A -y0 or -y1 preset overrides an earlier -c9.
TEST(Yz1Cmdline, LevelPresets) {
  struct Row {
    std::string line;
    int level;
  } rows[] = {{"c p", 3}, {"c -c9 p", 9}, {"c -c9 -y0 p", 0}, {"c -c9 -y1 p", 1}, {"c -y2 -c2 p", 2}, {"c -c0 p", 0}};
  for (const Row& r : rows) EXPECT_EQ(std::get<Command>(parse(r.line)).effective_level(), r.level) << r.line;
}

TEST(Yz1Cmdline, ExtractMemLineHasNoVerb) {
  auto res = parse(" \"p.yz1\" \"dir\\a.txt\"", false);
  const Command& c = std::get<Command>(res);
  EXPECT_EQ(c.archive, "p.yz1");
  EXPECT_EQ(c.files, std::vector<std::string>{"dir\\a.txt"});
}
