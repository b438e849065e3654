// Command lines, open arrays of file names and response files.
#include "cmdopt.h"

#include "archiveroptions.h"
#include "streams.h"
#include "testarc.h"

namespace testarc {
namespace {

TEST(TCmdOpt, SwitchesAndNames) {
  struct Row {
    const char* what;
    std::function<void(TCmdOpt&)> add;
    const char* expected;
  } rows[] = {
      {"string not given", [](TCmdOpt& c) { c.AddStrOpt("w", NotGiven); }, ""},
      {"string empty", [](TCmdOpt& c) { c.AddStrOpt("w", ""); }, " \"-w\""},
      {"inner", [](TCmdOpt& c) { c.AddStrOpt("w", "C:\\tmp"); }, " \"-wC:\\tmp\""},
      {"outer",
       [](TCmdOpt& c) {
         c.Format = cfOuter;
         c.AddStrOpt("w", "C:\\tmp");
       },
       " -w \"C:\\tmp\""},
      {"leading blank", [](TCmdOpt& c) { c.AddStrOpt(" x", "v"); }, " \"xv\""},
      {"no name", [](TCmdOpt& c) { c.AddStrOpt("", "a b"); }, " \"a b\""},
      {"int default", [](TCmdOpt& c) { c.AddIntDef("m", 3, 3); }, " -m"},
      {"int other", [](TCmdOpt& c) { c.AddIntDef("m", 2, 3); }, " -m2"},
      {"int not given", [](TCmdOpt& c) { c.AddIntDef("m", -1, 3); }, ""},
      {"int opt zero", [](TCmdOpt& c) { c.AddIntOpt("c", 0); }, " -c0"},
      {"int opt negative", [](TCmdOpt& c) { c.AddIntOpt("c", -1); }, ""},
      {"bool", [](TCmdOpt& c) { c.AddBolOpt("i", true), c.AddBolOpt("j", false); }, " -i"},
      {"empty add", [](TCmdOpt& c) { c.Add(""); }, " "},
      {"root folder", [](TCmdOpt& c) { c.AddPath1("", "C:\\"); }, " \"C:\\\""},
      {"folder", [](TCmdOpt& c) { c.AddPath1("", "C:\\Work"); }, " \"C:\\Work\\\""},
      {"folder not given", [](TCmdOpt& c) { c.AddPath1("", NotGiven); }, ""},
      {"folder empty", [](TCmdOpt& c) { c.AddPath1("o", ""); }, ""},
      // The last character is a double-byte one whose second byte is 0x5C.
      {"double-byte end", [](TCmdOpt& c) { c.AddPath1("", "C:\\\x95\x5C"); }, " \"C:\\\x95\x5C\\\""},
      {"filtered names",
       [](TCmdOpt& c) {
         c.Filter = [](const std::string& name, std::string& out) { out = "[" + name + "]"; };
         c.AddFName2("", "a");
         c.AddFName1("", "b");
       },
       " \"[a]\" \"b\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TCmdOpt cmd;
    row.add(cmd);
    EXPECT_EQ(cmd.Text(), row.expected);
  }
}

// Each entry kind in files is expected to give the names shown, in the same order; the memory
// stream, the top-level int32_t and bool, the empty string and the null pointer give nothing.
TEST(ArrayToList, TakesEveryStringLikeKindAndSkipsTheRest) {
  std::string ansi = "ansi.txt", shortText = "short.txt", empty;
  std::u16string wide = u"wide.txt";
  // The pointer array ends with nullptr, and passed as void* it yields exactly p1.txt and p2.txt,
  // so the terminator marks where reading stops.
  const char* pointers[] = {"p1.txt", "p2.txt", nullptr};
  TStringList list;
  list.Add("l1.txt");
  list.Add("l2.txt");
  // The expected list takes "v1.txt" and "7" from this array, so a number inside a variant becomes
  // its text, while the int32_t 5 and true given directly are skipped.
  Variant array = Variant::Array(3, {Variant("v1.txt"), Variant(7)});
  Variant single("v.txt");
  TMemoryStream stream;  // an object that is no string list
  std::vector<TVarRec> files = {ansi,
                      TVarRec::ShortString(shortText),
                      "pchar.txt",
                      static_cast<void*>(pointers),
                      &list,
                      &stream,
                      wide,
                      array,
                      single,
                      int32_t(5),
                      true,
                      empty,
                      static_cast<const char*>(nullptr)};
  auto names = ArrayToList(files);
  std::vector<std::string> got;
  // Reading back by index checks the count and the order of names together.
  for (int i = 0; i < names->Count(); ++i) got.push_back(names->Strings(i));
  EXPECT_EQ(got, (std::vector<std::string>{"ansi.txt", "short.txt", "pchar.txt", "p1.txt", "p2.txt", "l1.txt",
                                           "l2.txt", "wide.txt", "v1.txt", "7", "v.txt"}));
}

class ResponseFile : public ArchivesTest {};

TEST_F(ResponseFile, QuotedLinesAndAReferenceToTheFile) {
  std::string folder = MakeFolder("res");
  std::string res = folder + "\\list.rsp";
  TCmdOpt cmd;
  cmd.Filter = [](const std::string& name, std::string& out) { out = name + "!"; };
  // The empty middle name is not written, so the returned count is 2 of the 3 given.
  EXPECT_EQ(cmd.MakeResFile({"a.txt", "", "b.txt"}, res), 2);
  // After MakeResFile the command line holds only the quoted @ reference to the file, not the
  // names themselves.
  EXPECT_EQ(cmd.Text(), " \"@" + res + "\"");
  TMemoryStream content;
  content.LoadFromFile(res);
  // Every name passes through Filter, is quoted and ends with CRLF; the file holds nothing else.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(content.Memory()), static_cast<size_t>(content.Size())),
            "\"a.txt!\"\r\n\"b.txt!\"\r\n");

  // A fresh TCmdOpt given no names still rewrites the same file: it is truncated to zero bytes and
  // 0 is returned.
  TCmdOpt none;
  EXPECT_EQ(none.MakeResFile({}, res), 0);
  content.LoadFromFile(res);
  EXPECT_EQ(content.Size(), 0);
}

TEST_F(ResponseFile, UnwritableFileRaisesTheCreateError) {
  TCmdOpt cmd;
  // The folder in this path does not exist, so creating the file fails with EFCreateError.
  EXPECT_THROW(cmd.MakeResFile({"a.txt"}, "c:\\arch\\no such folder\\list.rsp"), EFCreateError);
  // The failure leaves the command line empty; no @ reference is added before the file exists.
  EXPECT_EQ(cmd.Text(), "");
}

TEST_F(ResponseFile, DriverUsesItOnlyWhenAskedAndNamed) {
  std::string folder = MakeFolder("res2");
  TArchiverOptions options;
  // UserFileList is appended unquoted after the file specs in every row, as " tail".
  options.UserFileList = "tail";
  struct Row {
    bool flag;
    std::string resName;
    std::string expected;
  } rows[] = {
      {false, folder + "\\r.rsp", " \"a\" \"b\" tail"},
      {true, "", " \"a\" \"b\" tail"},
      {true, NotGiven, " \"a\" \"b\" tail"},
      {true, folder + "\\r.rsp", " \"@" + folder + "\\r.rsp\" tail"},
  };
  // One driver serves all rows; each row sets ResFileName and builds into a fresh TCmdOpt.
  TTestArc driver;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    options.ResFileName = row.resName;
    TCmdOpt cmd;
    // The count is 2 in all four rows, whether the names go inline or into the file; only a true
    // flag with a named file, the last row, replaces them with @file.
    EXPECT_EQ(driver.AddFileSpec2(cmd, options, row.flag, {"a", "b"}), 2);
    EXPECT_EQ(cmd.Text(), row.expected);
  }
  TCmdOpt fileSpec;
  // AddFileSpec1 quotes the archive name, and the folder gets a trailing backslash as with
  // AddPath1.
  driver.AddFileSpec1(fileSpec, "arc.tarc", "C:\\Work");
  EXPECT_EQ(fileSpec.Text(), " \"arc.tarc\" \"C:\\Work\\\"");
}

}  // namespace
}  // namespace testarc
