/*
 * Tests TStringList: sorted insertion under the three duplicate policies, lookup with and without
 * case, index errors, and objects attached to items. It also covers conversion between a list and
 * its Text, CommaText, name=value form and files. kHyo items check that the two-byte character
 * comes through each conversion unchanged.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pathutils.h"
#include "prefix_fixture.h"
#include "streams.h"
#include "stringlist.h"

#include <windows.h>

namespace {

const std::string kHyo = "\x95\x5C";  // 表: its second byte is '\\'

std::vector<std::string> Items(const TStrings& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
  return out;
}

using V = std::vector<std::string>;

class StringList : public PrefixTest {};

TEST_F(StringList, SortedInsertionAndDuplicates) {
  // Each row builds "a", "b", "c" in sorted order and then adds "B".
  struct Row { TDuplicates dup; V expected; bool raises; } rows[] = {
      {dupIgnore, {"a", "b", "c"}, false},
      {dupAccept, {"a", "b", "B", "c"}, false},
      {dupError, {"a", "b", "c"}, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.dup));
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(r.dup);
    list.Add("b");
    list.Add("c");
    // Add returns the sorted index: "a" goes before "b" and "c".
    EXPECT_EQ(list.Add("a"), 0);
    bool raised = false;
    try {
      int at = list.Add("B");  // equal to "b" when case is ignored
      // dupIgnore returns the index of the existing "b" without adding anything, and dupAccept
      // inserts after it at 2. dupError raises and leaves the list as it was.
      EXPECT_EQ(at, r.dup == dupIgnore ? 1 : 2);
    } catch (const EStringListError& e) {
      raised = true;
      EXPECT_EQ(e.Message(), "String list does not allow duplicates");
    }
    EXPECT_EQ(raised, r.raises);
    EXPECT_EQ(Items(list), r.expected);
  }
}

TEST_F(StringList, CaseSensitivityDecidesEquality) {
  TStringList list;
  list.Add("LQRay.exe");
  list.Add(kHyo + ".txt");
  EXPECT_EQ(list.IndexOf("lqray.EXE"), 0);
  EXPECT_EQ(list.IndexOf(kHyo + ".TXT"), 1);
  EXPECT_EQ(list.IndexOf("missing"), -1);
  // With case sensitivity on, only the exact spelling is found.
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("lqray.EXE"), -1);
  EXPECT_EQ(list.IndexOf("LQRay.exe"), 0);

  TStringList sorted;
  sorted.SetSorted(true);
  sorted.SetCaseSensitive(true);
  sorted.Add("b");
  sorted.Add("B");
  // With case sensitivity on, "b" and "B" are kept as distinct items.
  EXPECT_EQ(sorted.Count(), 2);
  int index = -1;
  EXPECT_FALSE(sorted.Find("c", index));
  // Find returns false and sets index to where "c" would be inserted, here after both items.
  EXPECT_EQ(index, 2);
}

TEST_F(StringList, SortingAnUnsortedListAndRefusingPositionalChanges) {
  TStringList list;
  for (const char* s : {"delta", "Alpha", "charlie", "bravo"}) list.Add(s);
  list.Insert(0, "echo");
  EXPECT_EQ(list[0], "echo");
  // Turning sorting on sorts the existing items ignoring case, so "Alpha" precedes "bravo".
  list.SetSorted(true);
  EXPECT_EQ(Items(list), (V{"Alpha", "bravo", "charlie", "delta", "echo"}));
  // Positional changes are refused on a sorted list, while Delete is allowed.
  EXPECT_THROW(list.Insert(0, "x"), EStringListError);
  EXPECT_THROW(list.SetStrings(0, "x"), EStringListError);
  list.Delete(0);
  EXPECT_EQ(list.IndexOf("bravo"), 0);
}

TEST_F(StringList, IndexErrorsNameTheIndex) {
  TStringList list;
  list.Add("a");
  for (int bad : {-1, 1, 5}) {
    try {
      (void)list[bad];
      FAIL() << bad;
    } catch (const EStringListError& e) {
      // The message gives the offending index in parentheses.
      EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(bad) + ")");
    }
  }
  EXPECT_THROW(list.Delete(1), EStringListError);
  EXPECT_THROW(list.Insert(2, "x"), EStringListError);
  // Inserting at Count appends, while one past Count raises.
  list.Insert(1, "b");  // at the end is allowed
  EXPECT_EQ(Items(list), (V{"a", "b"}));
}

TEST_F(StringList, ObjectsTravelWithTheirStrings) {
  TStringList owner, a, b;
  owner.SetSorted(true);
  owner.AddObject("zeta", &a);
  owner.AddObject("alpha", &b);
  // The objects move with their strings when sorted insertion reorders them.
  EXPECT_EQ(owner.Objects(0), &b);
  EXPECT_EQ(owner.Objects(1), &a);
  EXPECT_EQ(owner.IndexOfObject(&a), 1);
  TStringList copy;
  copy.Assign(owner);
  // The copy points at the same objects as the original.
  EXPECT_EQ(copy.Objects(1), &a);
  EXPECT_TRUE(copy.Equals(owner));
}

TEST_F(StringList, TextSplitsAtEveryLineEnd) {
  struct Row { std::string text; V lines; std::string back; } rows[] = {
      {"", {}, ""},
      {"a", {"a"}, "a\r\n"},
      {"a\r\nb\nc\rd\r\n", {"a", "b", "c", "d"}, "a\r\nb\r\nc\r\nd\r\n"},
      {"\r\n", {""}, "\r\n"},
      {"a\n\nb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
      {"a\r\r\nb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
      {kHyo + "\r\n" + kHyo, {kHyo, kHyo}, kHyo + "\r\n" + kHyo + "\r\n"},
  };
  // CR, LF and CRLF each end a line, and a final line end adds no empty item. Text writes every
  // line with CRLF, the last one included. In "a\r\r\nb", the lone CR ends one line and the CRLF
  // ends an empty one.
  for (const auto& r : rows) {
    TStringList list;
    list.SetText(r.text);
    EXPECT_EQ(Items(list), r.lines) << r.text;
    EXPECT_EQ(list.Text(), r.back) << r.text;
  }
}

TEST_F(StringList, CommaTextQuotesWhatWouldNotSurvive) {
  // Items containing a space, comma or quote are quoted, with inner quotes doubled, and empty
  // items appear as "". The bare kHyo item needs no quotes.
  struct Row { V items; std::string text; } rows[] = {
      {{"a", "b"}, "a,b"},
      {{"a b", "c,d", "e\"f"}, "\"a b\",\"c,d\",\"e\"\"f\""},
      {{"", "x", ""}, "\"\",x,\"\""},
      {{kHyo, kHyo + " x"}, kHyo + ",\"" + kHyo + " x\""},
      {{}, ""},
  };
  for (const auto& r : rows) {
    TStringList list;
    for (const auto& s : r.items) list.Add(s);
    EXPECT_EQ(list.CommaText(), r.text);
    TStringList back;
    back.SetCommaText(r.text);
    EXPECT_EQ(Items(back), r.items) << r.text;
  }
  TStringList parsed;
  // Unquoted spaces separate items just as commas do, and surrounding spaces are dropped. ",,"
  // gives an empty item, while a trailing comma adds nothing.
  parsed.SetCommaText("  a b , \"c d\" ,,e,");
  EXPECT_EQ(Items(parsed), (V{"a", "b", "c d", "", "e"}));
}

TEST_F(StringList, NameValuePairs) {
  TStringList list;
  list.Add("Version=Version 3.0 rev 0.4");
  list.Add("NORVANE=1");
  EXPECT_EQ(list.Names(1), "NORVANE");
  // Name lookup ignores case, and a missing name gives an empty string.
  EXPECT_EQ(list.Values("norvane"), "1");
  EXPECT_EQ(list.Values("missing"), "");
  list.SetValues("NORVANE", "0");
  list.SetValues("New", "x");
  // Setting a value changes it in place, appends an unknown name, and removes the entry when the
  // new value is empty.
  list.SetValues("Version", "");
  EXPECT_EQ(Items(list), (V{"NORVANE=0", "New=x"}));
}

TEST_F(StringList, FilesRoundTripAndFailuresLeaveNothingBehind) {
  std::string folder = MakeFolder("sl");
  std::string name = folder + "\\list.txt";
  TStringList list;
  list.Add(kHyo + "\\x");
  list.Add("");
  list.Add("last");
  list.SaveToFile(name);
  TStringList back;
  back.LoadFromFile(name);
  // The empty line and the kHyo item both survive the round trip.
  EXPECT_EQ(Items(back), Items(list));

  // Saving again replaces the content completely and leaves only the file itself.
  TStringList shorter;
  shorter.Add("one");
  shorter.SaveToFile(name);
  back.LoadFromFile(name);
  EXPECT_EQ(Items(back), V{"one"});
  auto entries = std::distance(std::filesystem::directory_iterator(DriveC() / "fw" / "sl"), {});
  EXPECT_EQ(entries, 1);

  EXPECT_THROW(list.SaveToFile(folder + "\\missing\\list.txt"), EFCreateError);
  // A read-only file is not replaced.
  ASSERT_EQ(FileSetAttr(name, FILE_ATTRIBUTE_READONLY), 0);
  EXPECT_THROW(list.SaveToFile(name), EFCreateError);
  ASSERT_EQ(FileSetAttr(name, FILE_ATTRIBUTE_ARCHIVE), 0);
  EXPECT_THROW(back.LoadFromFile(folder + "\\missing.txt"), EFOpenError);
  EXPECT_EQ(Items(back), V{"one"});  // a failed load keeps the list
  entries = std::distance(std::filesystem::directory_iterator(DriveC() / "fw" / "sl"), {});
  // The failed saves and the failed load left no extra file in the folder.
  EXPECT_EQ(entries, 1);
}

}  // namespace
