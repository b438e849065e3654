/*
 * Checks how TVarRecArray turns braced lists and vectors of C++ values into tagged TVarRec
 * elements. Each element refers to the caller's value. Variant arrays are checked too: their
 * bounds, element access, copying and conversion to text.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "stringlist.h"
#include "varrec.h"

namespace {

// The parameter is taken by value, so a braced list or a std::vector<TVarRec> converts at the
// call. The result is each element's VType in order.
std::vector<int> Kinds(TVarRecArray args) {
  std::vector<int> kinds;
  for (const TVarRec& r : args) kinds.push_back(r.VType);
  return kinds;
}

// Each C++ argument lands in the element kind the archive layer reads it as.
TEST(TVarRec, BracedListsPickTheKindPerArgument) {
  std::string ansi = "a.txt";
  std::u16string wide = u"w.txt";
  TStringList list;
  Variant v = Variant::Array(1, {Variant("x"), Variant(std::u16string(u"y"))});
  int local = 0;
  // A TObject-derived pointer gives vtObject, and nullptr gives vtPointer. Values beyond int32,
  // int64_t or 4000000000u, give vtInt64. ShortString and Interface pick their kinds explicitly.
  std::vector<int> kinds = Kinds({7, true, 'c', 1.5, &local, "p.txt", &list, static_cast<TObject*>(&list),
                                  TVarRec(typeid(TStringList)), u'w', u"pw", ansi, Currency{12345}, v,
                                  TVarRec::Interface(nullptr), wide, int64_t{1} << 40, 4000000000u,
                                  TVarRec::ShortString(ansi), nullptr});
  EXPECT_EQ(kinds, (std::vector<int>{vtInteger, vtBoolean, vtChar, vtExtended, vtPointer, vtPChar, vtObject, vtObject,
                                     vtClass, vtWideChar, vtPWideChar, vtAnsiString, vtCurrency, vtVariant,
                                     vtInterface, vtWideString, vtInt64, vtInt64, vtString, vtPointer}));
  // Two tag values are pinned to fixed numbers.
  EXPECT_EQ(vtInt64, 16);
  EXPECT_EQ(vtWideString, 15);
}

TEST(TVarRec, ElementsReferToTheCallersValues) {
  std::string ansi = "LQRPack.yz1";
  TStringList list;
  list.Add("x");
  auto check = [&](TVarRecArray args) {
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args.High(), 3);
    // The element holds the caller's string's address, not a copy.
    EXPECT_EQ(args[0].VAnsiString, &ansi);
    EXPECT_STREQ(args[1].VPChar, "c:\\x");
    auto* strings = dynamic_cast<TStrings*>(args[2].VObject);
    ASSERT_NE(strings, nullptr);
    EXPECT_EQ((*strings)[0], "x");
    // The temporary lives until the end of the full expression that calls check.
    EXPECT_EQ(*args[3].VAnsiString, "temporary");  // alive until the call returns
  };
  check({ansi, "c:\\x", &list, std::string("temporary")});
  std::vector<TVarRec> stored{TVarRec(1), TVarRec(2)};
  EXPECT_EQ(Kinds(stored), (std::vector<int>{vtInteger, vtInteger}));
  EXPECT_TRUE(TVarRecArray().empty());
}

TEST(Variant, ArraysScalarsAndText) {
  // The bounds are inclusive: 2..4 holds three elements, and indexes outside them throw
  // EVariantError.
  Variant a = Variant::Array(2, 4);
  EXPECT_TRUE(VarIsArray(a));
  EXPECT_EQ(VarArrayLowBound(a, 1), 2);
  EXPECT_EQ(VarArrayHighBound(a, 1), 4);
  a[2] = Variant("a.txt");
  a[3] = Variant(int32_t{42});
  a[4] = Variant(std::u16string(u"表"));
  EXPECT_EQ(VarToStr(a[2]), "a.txt");
  EXPECT_EQ(VarToStr(a[3]), "42");
  EXPECT_TRUE(a[1 + 1].ToString() == "a.txt");
  EXPECT_THROW((void)a[5], EVariantError);
  EXPECT_THROW((void)a[1], EVariantError);
  // Converting a whole array to text throws.
  EXPECT_THROW(VarToStr(a), EVariantError);
  Variant copy = a;
  copy[2] = Variant("changed");
  // Copying an array copies its elements, so a change to the copy leaves the original as it was.
  EXPECT_EQ(VarToStr(a[2]), "a.txt");  // arrays are values
  EXPECT_EQ(VarToStr(Variant()), "");
  // An empty Variant and Null both give an empty string.
  EXPECT_EQ(VarToStr(Variant(Variant::Null{})), "");
  EXPECT_EQ(VarToStr(Variant(true)), "True");
  EXPECT_EQ(VarToStr(Variant(2.5)), "2.5");
  EXPECT_THROW(Variant("x").LowBound(), EVariantError);
  // A high bound below the low bound makes an empty array.
  EXPECT_EQ(Variant::Array(0, -1).HighBound(), -1);  // an empty array
}

}  // namespace
