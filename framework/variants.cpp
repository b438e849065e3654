/*
 * Variant arrays keep their elements in a vector with a stored low bound, so each array accessor
 * goes through CheckArray and moves the caller's index by that bound. ToString turns each kind of
 * stored value into 8-bit text through one visitor.
 */
#include "variants.h"

#include <cstdio>

#include "strutils.h"

// A highBound of lowBound - 1 is allowed and gives an empty array; Array(1, 3) gives three
// elements, indices 1 to 3.
Variant Variant::Array(int lowBound, int highBound) {
  if (highBound < lowBound - 1) throw EVariantError("Invalid variant operation");
  return Array(lowBound, std::vector<Variant>(static_cast<size_t>(highBound - lowBound + 1)));
}

Variant Variant::Array(int lowBound, std::vector<Variant> elements) {
  Variant v;
  v.FValue = ArrayData{lowBound, std::move(elements)};
  return v;
}

const Variant::ArrayData& Variant::CheckArray() const {
  if (!IsArray()) throw EVariantError("Invalid variant operation");
  return std::get<ArrayData>(FValue);
}

int Variant::LowBound() const { return CheckArray().LowBound; }
int Variant::HighBound() const {
  const ArrayData& a = CheckArray();
  return a.LowBound + static_cast<int>(a.Elements.size()) - 1;
}

const Variant& Variant::operator[](int index) const {
  const ArrayData& a = CheckArray();
  // Widened to 64 bits before the subtraction so that an index far from the low bound cannot
  // overflow; with LowBound 1, index 0 gives -1 and is refused.
  int64_t i = static_cast<int64_t>(index) - a.LowBound;
  if (i < 0 || i >= static_cast<int64_t>(a.Elements.size())) throw EVariantError("Variant array index out of bounds");
  return a.Elements[static_cast<size_t>(i)];
}

Variant& Variant::operator[](int index) {
  return const_cast<Variant&>(static_cast<const Variant&>(*this)[index]);
}

std::string Variant::ToString() const {
  struct Visitor {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(Null) const { return {}; }
    std::string operator()(int64_t v) const { return IntToStr(v); }
    std::string operator()(double v) const {
      char buffer[32];
      // Fifteen significant digits with trailing zeros dropped: 0.1 gives "0.1" and 1e20 gives
      // "1e+20".
      std::snprintf(buffer, sizeof buffer, "%.15g", v);
      return buffer;
    }
    std::string operator()(bool v) const { return v ? "True" : "False"; }
    std::string operator()(const std::string& v) const { return v; }
    std::string operator()(const std::u16string& v) const { return WideToAnsi(v); }
    std::string operator()(const ArrayData&) const { throw EVariantError("Invalid variant type conversion"); }
  };
  return std::visit(Visitor{}, FValue);
}
