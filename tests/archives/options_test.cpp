// TArchiverOptions: declaration order, defaults, streaming defaults, init and assignment.
#include "archiveroptions.h"

#include <gtest/gtest.h>

#include <variant>

namespace {

// Properties() must list the options in exactly this order, checked index by index.
const char* const DeclarationOrder[] = {
    "a",   "c",   "e",   "f",   "h",   "i",   "l",   "m",   "n",   "o",   "p",   "r",   "s",   "t",
    "u",   "w",   "x",   "y",   "z",   "jc",  "jd",  "je",  "jf",  "jh",  "ji",  "jm",  "jn",  "jo",
    "job", "jp",  "jr",  "jsb", "jsc", "jsd", "jse", "jsf", "jsl", "jso", "jss", "jst", "jsv", "jsz",
    "jw",  "jx",  "jyc", "jyd", "jyk", "jyn", "jyo", "jz",  "ga",  "gd",  "ge",  "gf",  "gj",  "gm",
    "gn",  "go",  "gp",  "gr",  "gs",  "gu",  "gw",  "UserOptions", "UserFileList", "PackFilter",
    "ResFileName", "ResFileUsage"};

TEST(TArchiverOptions, PropertiesInDeclarationOrderWithTheirDefaults) {
  const auto& properties = TArchiverOptions::Properties();
  ASSERT_EQ(properties.size(), 68u);
  TArchiverOptions options;
  int switches = 0;
  for (size_t i = 0; i < properties.size(); ++i) {
    const TOptionProperty& p = properties[i];
    SCOPED_TRACE(p.Name);
    EXPECT_STREQ(p.Name, DeclarationOrder[i]);
    // Field holds one of several member-pointer types. Only the int8_t members count as switches
    // here, and 57 are expected.
    if (auto f = std::get_if<int8_t TArchiverOptions::*>(&p.Field)) {
      ++switches;
      EXPECT_EQ(options.*(*f), -1);
      // Every switch but jyc declares -1, so -1 is not written; jyc always is.
      bool isJyc = std::string(p.Name) == "jyc";
      EXPECT_EQ(p.HasDefault, !isJyc);
      EXPECT_EQ(options.IsStored(p), isJyc);
      // Any value other than the declared default of -1 makes the switch stored, including on jyc.
      options.*(*f) = 0;
      EXPECT_TRUE(options.IsStored(p));
    }
  }
  EXPECT_EQ(switches, 57);
  // These text options start as NotGiven, which is distinct from the empty string the user strings
  // start with.
  for (const std::string* text : {&options.w, &options.jo, &options.job, &options.jz, &options.gr})
    EXPECT_EQ(*text, NotGiven);
  EXPECT_EQ(options.UserOptions, "");
  EXPECT_EQ(options.UserFileList, "");
  EXPECT_EQ(options.ResFileName, "");
  EXPECT_EQ(options.jx.Count(), 0);
  EXPECT_EQ(options.PackFilter, pfComponent);
  // The default usage is the low three bits. It includes ruOnRemoveItem but not ruOnUpdate.
  EXPECT_EQ(options.ResFileUsage, 0b0111);
  EXPECT_TRUE(InResFileUsage(options.ResFileUsage, ruOnRemoveItem));
  EXPECT_FALSE(InResFileUsage(options.ResFileUsage, ruOnUpdate));
}

// Assign copies every kind of field, and c, untouched in the source, stays -1 in the copy. init
// then returns switches, strings, the list and PackFilter to their construction values.
TEST(TArchiverOptions, InitResetsAndAssignCopiesEverything) {
  TArchiverOptions source;
  source.a = 1;
  source.jyc = 0;
  source.gw = 5;
  source.w = "C:\\tmp";
  source.jo = "";
  source.jx.Add("*.bak");
  source.jx.Add("*.tmp");
  source.UserOptions = " -y";
  source.UserFileList = "list";
  source.PackFilter = pfArchiver;
  source.ResFileName = "r.rsp";
  source.ResFileUsage = ResFileUsageOf(ruOnUpdate);

  TArchiverOptions copy;
  // The stale entry shows that Assign replaces the list: afterwards the count is 2, not 3.
  copy.jx.Add("stale");
  copy.Assign(source);
  EXPECT_EQ(copy.a, 1);
  EXPECT_EQ(copy.jyc, 0);
  EXPECT_EQ(copy.gw, 5);
  EXPECT_EQ(copy.c, -1);
  EXPECT_EQ(copy.w, "C:\\tmp");
  EXPECT_EQ(copy.jo, "");
  EXPECT_EQ(copy.job, NotGiven);
  ASSERT_EQ(copy.jx.Count(), 2);
  EXPECT_EQ(copy.jx.Strings(1), "*.tmp");
  EXPECT_EQ(copy.UserOptions, " -y");
  EXPECT_EQ(copy.UserFileList, "list");
  EXPECT_EQ(copy.PackFilter, pfArchiver);
  EXPECT_EQ(copy.ResFileName, "r.rsp");
  EXPECT_EQ(copy.ResFileUsage, ResFileUsageOf(ruOnUpdate));
  // The list is copied by content, not shared.
  source.jx.Clear();
  EXPECT_EQ(copy.jx.Count(), 2);

  copy.init();
  EXPECT_EQ(copy.a, -1);
  EXPECT_EQ(copy.jyc, -1);
  EXPECT_EQ(copy.w, NotGiven);
  EXPECT_EQ(copy.jx.Count(), 0);
  EXPECT_EQ(copy.UserOptions, "");
  EXPECT_EQ(copy.PackFilter, pfComponent);
}

TEST(TArchiverOptions, AssigningToAnotherClassFails) {
  TArchiverOptions options;
  TStringList list;
  // Assigning in the other direction, into a string list from options, raises Exception.
  EXPECT_THROW(list.Assign(options), Exception);
}

}  // namespace
