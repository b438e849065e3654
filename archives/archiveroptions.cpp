/*
 * Initialises, decides streaming for and copies TArchiverOptions from one table of member
 * pointers, so each property is listed in one place. Properties builds that table once, in
 * declaration order, and init, IsStored and AssignTo each walk it. For each row, std::visit with
 * an overload set picks the branch for the member's type: int8_t switch, text, string list, pack
 * filter or usage set. A new property needs its field and one table row; a field of a new type
 * also needs a new variant alternative and a branch in each of the three visitors.
 */
#include "archiveroptions.h"

namespace {
using T = TArchiverOptions;

// ruOnPack, ruOnUnpack and ruOnRemoveItem are bits 0, 1 and 2, so the default is 1 | 2 | 4 = 7,
// with ruOnUpdate (bit 3, value 8) clear.
constexpr TResFileUsage DefaultResFileUsage =
    ResFileUsageOf(ruOnPack) | ResFileUsageOf(ruOnUnpack) | ResFileUsageOf(ruOnRemoveItem);

// Inherits every lambda and merges their call operators into one overload set, so std::visit calls
// the lambda whose parameter matches the member pointer's type.
template <class... F>
struct Visitor : F... {
  using F::operator()...;
};
// Lets Visitor{...} deduce its base types from the lambdas it is given.
template <class... F>
Visitor(F...) -> Visitor<F...>;
}  // namespace

const std::vector<TOptionProperty>& TArchiverOptions::Properties() {
  // Built on the first call and reused. A row with HasDefault true and Default -1 makes an ordinal
  // streamed only when its switch is given; HasDefault false streams it always. For texts and the
  // list, IsStored ignores HasDefault and Default.
  static const std::vector<TOptionProperty> properties = {
      {"a", &T::a, true, -1},
      {"c", &T::c, true, -1},
      {"e", &T::e, true, -1},
      {"f", &T::f, true, -1},
      {"h", &T::h, true, -1},
      {"i", &T::i, true, -1},
      {"l", &T::l, true, -1},
      {"m", &T::m, true, -1},
      {"n", &T::n, true, -1},
      {"o", &T::o, true, -1},
      {"p", &T::p, true, -1},
      {"r", &T::r, true, -1},
      {"s", &T::s, true, -1},
      {"t", &T::t, true, -1},
      {"u", &T::u, true, -1},
      {"w", &T::w, false, 0},
      {"x", &T::x, true, -1},
      {"y", &T::y, true, -1},
      {"z", &T::z, true, -1},
      {"jc", &T::jc, true, -1},
      {"jd", &T::jd, true, -1},
      {"je", &T::je, true, -1},
      {"jf", &T::jf, true, -1},
      {"jh", &T::jh, true, -1},
      {"ji", &T::ji, true, -1},
      {"jm", &T::jm, true, -1},
      {"jn", &T::jn, true, -1},
      {"jo", &T::jo, false, 0},
      {"job", &T::job, false, 0},
      {"jp", &T::jp, true, -1},
      {"jr", &T::jr, true, -1},
      {"jsb", &T::jsb, true, -1},
      {"jsc", &T::jsc, true, -1},
      {"jsd", &T::jsd, true, -1},
      {"jse", &T::jse, true, -1},
      {"jsf", &T::jsf, true, -1},
      {"jsl", &T::jsl, true, -1},
      {"jso", &T::jso, true, -1},
      {"jss", &T::jss, true, -1},
      {"jst", &T::jst, true, -1},
      {"jsv", &T::jsv, true, -1},
      {"jsz", &T::jsz, true, -1},
      {"jw", &T::jw, true, -1},
      {"jx", &T::jx, false, 0},
      {"jyc", &T::jyc, false, 0},  // always written
      {"jyd", &T::jyd, true, -1},
      {"jyk", &T::jyk, true, -1},
      {"jyn", &T::jyn, true, -1},
      {"jyo", &T::jyo, true, -1},
      {"jz", &T::jz, false, 0},
      {"ga", &T::ga, true, -1},
      {"gd", &T::gd, true, -1},
      {"ge", &T::ge, true, -1},
      {"gf", &T::gf, true, -1},
      {"gj", &T::gj, true, -1},
      {"gm", &T::gm, true, -1},
      {"gn", &T::gn, true, -1},
      {"go", &T::go, true, -1},
      {"gp", &T::gp, true, -1},
      {"gr", &T::gr, false, 0},
      {"gs", &T::gs, true, -1},
      {"gu", &T::gu, true, -1},
      {"gw", &T::gw, true, -1},
      {"UserOptions", &T::UserOptions, false, 0},
      {"UserFileList", &T::UserFileList, false, 0},
      {"PackFilter", &T::PackFilter, false, 0},
      {"ResFileName", &T::ResFileName, false, 0},
      {"ResFileUsage", &T::ResFileUsage, false, 0},
  };
  return properties;
}

// init gives every field its start value; without it the int8_t switches would be left
// uninitialised.
TArchiverOptions::TArchiverOptions() { init(); }

void TArchiverOptions::init() {
  // Every int8_t becomes -1, every text NotGiven, jx is emptied, PackFilter becomes pfComponent
  // and ResFileUsage becomes 7.
  for (const TOptionProperty& property : Properties()) {
    std::visit(Visitor{
                   [this](int8_t T::*f) { this->*f = -1; },
                   [this](std::string T::*f) { this->*f = NotGiven; },
                   [this](TStringList T::*f) { (this->*f).Clear(); },
                   [this](TPackFilter T::*f) { this->*f = pfComponent; },
                   [this](TResFileUsage T::*f) { this->*f = DefaultResFileUsage; },
               },
               property.Field);
  }
  // These texts are "nothing extra", not switches.
  UserOptions.clear();
  UserFileList.clear();
  ResFileName.clear();
}

// Example: a is -1 with Default -1, so it is not stored; a = 1 is stored. jyc, PackFilter and
// ResFileUsage have no default, so they are stored whatever their value.
bool TArchiverOptions::IsStored(const TOptionProperty& property) const {
  return std::visit(Visitor{
                        [&](int8_t T::*f) { return !property.HasDefault || this->*f != property.Default; },
                        [&](const std::string T::*f) { return !(this->*f).empty(); },
                        [&](TStringList T::*f) { return (this->*f).Count() > 0; },
                        [&](TPackFilter T::*f) { return !property.HasDefault || this->*f != property.Default; },
                        [&](TResFileUsage T::*f) { return !property.HasDefault || this->*f != property.Default; },
                    },
                    property.Field);
}

// jx is filled through Assign, so dest keeps its own list object and receives a copy of the lines.
void TArchiverOptions::AssignTo(TPersistent& Dest) const {
  auto* dest = dynamic_cast<TArchiverOptions*>(&Dest);
  if (!dest) {
    TPersistent::AssignTo(Dest);
    return;
  }
  // Copying onto itself is skipped, so jx is never asked to assign itself.
  if (dest == this) return;
  for (const TOptionProperty& property : Properties()) {
    std::visit(Visitor{
                   [&](int8_t T::*f) { dest->*f = this->*f; },
                   [&](std::string T::*f) { dest->*f = this->*f; },
                   [&](TStringList T::*f) { (dest->*f).Assign(this->*f); },
                   [&](TPackFilter T::*f) { dest->*f = this->*f; },
                   [&](TResFileUsage T::*f) { dest->*f = this->*f; },
               },
               property.Field);
  }
}
