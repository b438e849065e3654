// A small variant: empty, null, integer, floating point, Boolean, ANSI or wide string, or a
// one-dimensional array of variants with a low bound.
#pragma once
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "sysutils.h"

class Variant {
 public:
  struct Null {};
  Variant() = default;  // unassigned
  Variant(Null) : FValue(Null{}) {}
  Variant(int32_t v) : FValue(static_cast<int64_t>(v)) {}
  Variant(int64_t v) : FValue(v) {}
  Variant(double v) : FValue(v) {}
  Variant(bool v) : FValue(v) {}
  Variant(const char* v) : FValue(std::string(v ? v : "")) {}
  Variant(std::string v) : FValue(std::move(v)) {}
  Variant(std::u16string v) : FValue(std::move(v)) {}

  // A variant array with the given bounds, every element unassigned.
  static Variant Array(int lowBound, int highBound);
  static Variant Array(int lowBound, std::vector<Variant> elements);

  bool IsEmpty() const { return std::holds_alternative<std::monostate>(FValue); }
  bool IsNull() const { return std::holds_alternative<Null>(FValue); }
  bool IsArray() const { return std::holds_alternative<ArrayData>(FValue); }
  // Bounds and elements of an array; EVariantError "Invalid variant operation" otherwise.
  int LowBound() const;
  int HighBound() const;
  const Variant& operator[](int index) const;
  Variant& operator[](int index);

  // Text form: "" for empty and null, decimal integers, "True"/"False", wide text in the
  // ANSI code page. An array raises EVariantError "Invalid variant type conversion".
  std::string ToString() const;

 private:
  struct ArrayData {
    int LowBound = 0;
    std::vector<Variant> Elements;
  };
  const ArrayData& CheckArray() const;
  std::variant<std::monostate, Null, int64_t, double, bool, std::string, std::u16string, ArrayData> FValue;
};

class EVariantError : public Exception {
 public:
  using Exception::Exception;
};

inline std::string VarToStr(const Variant& v) { return v.ToString(); }
inline bool VarIsArray(const Variant& v) { return v.IsArray(); }
inline int VarArrayLowBound(const Variant& v, int /*dimension*/) { return v.LowBound(); }
inline int VarArrayHighBound(const Variant& v, int /*dimension*/) { return v.HighBound(); }
