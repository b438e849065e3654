// Open-array elements: each TVarRec names its kind (VType) and holds the value or a pointer to
// it. An argument list is built in place and passed as a TVarRecArray:
//   Files({"a.txt", std::string("b.txt"), &list});
// Pointers (strings, objects) refer to the caller's values, which must outlive the call; the
// temporaries of a braced list live until the end of the full expression, which is enough.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "sysutils.h"
#include "variants.h"

enum : uint8_t {
  vtInteger = 0,
  vtBoolean = 1,
  vtChar = 2,
  vtExtended = 3,
  vtString = 4,
  vtPointer = 5,
  vtPChar = 6,
  vtObject = 7,
  vtClass = 8,
  vtWideChar = 9,
  vtPWideChar = 10,
  vtAnsiString = 11,
  vtCurrency = 12,
  vtVariant = 13,
  vtInterface = 14,
  vtWideString = 15,
  vtInt64 = 16,
};

// A currency amount in units of 1/10000.
struct Currency {
  int64_t Value;
};

struct TVarRec {
  uint8_t VType;
  union {
    int32_t VInteger;
    bool VBoolean;
    char VChar;
    double VExtended;
    const std::string* VString;  // short string: text of at most 255 bytes
    void* VPointer;
    const char* VPChar;
    TObject* VObject;
    const std::type_info* VClass;
    char16_t VWideChar;
    const char16_t* VPWideChar;
    const std::string* VAnsiString;
    int64_t VCurrency;  // units of 1/10000
    const Variant* VVariant;
    void* VInterface;
    const std::u16string* VWideString;
    int64_t VInt64;
  };

  TVarRec(int32_t v) : VType(vtInteger), VInteger(v) {}
  TVarRec(bool v) : VType(vtBoolean), VBoolean(v) {}
  TVarRec(char v) : VType(vtChar), VChar(v) {}
  TVarRec(double v) : VType(vtExtended), VExtended(v) {}
  TVarRec(void* v) : VType(vtPointer), VPointer(v) {}
  TVarRec(std::nullptr_t) : VType(vtPointer), VPointer(nullptr) {}
  TVarRec(const char* v) : VType(vtPChar), VPChar(v) {}
  TVarRec(TObject* v) : VType(vtObject), VObject(v) {}
  TVarRec(const std::type_info& v) : VType(vtClass), VClass(&v) {}
  TVarRec(char16_t v) : VType(vtWideChar), VWideChar(v) {}
  TVarRec(const char16_t* v) : VType(vtPWideChar), VPWideChar(v) {}
  TVarRec(const std::string& v) : VType(vtAnsiString), VAnsiString(&v) {}
  TVarRec(Currency v) : VType(vtCurrency), VCurrency(v.Value) {}
  TVarRec(const Variant& v) : VType(vtVariant), VVariant(&v) {}
  TVarRec(const std::u16string& v) : VType(vtWideString), VWideString(&v) {}
  TVarRec(int64_t v) : VType(vtInt64), VInt64(v) {}
  TVarRec(long long v) : VType(vtInt64), VInt64(static_cast<int64_t>(v)) {}
  TVarRec(unsigned int v) : VType(vtInt64), VInt64(v) {}
  TVarRec(unsigned long v) : VType(vtInt64), VInt64(static_cast<int64_t>(v)) {}
  TVarRec(unsigned long long v) : VType(vtInt64), VInt64(static_cast<int64_t>(v)) {}
  // Any other object of the framework's family is an object element.
  template <class T, class = std::enable_if_t<std::is_base_of_v<TObject, T> && !std::is_same_v<T, TObject>>>
  TVarRec(T* v) : VType(vtObject), VObject(v) {}

  // The kinds that have no C++ type of their own.
  static TVarRec ShortString(const std::string& v) {
    TVarRec r(nullptr);
    r.VType = vtString;
    r.VString = &v;
    return r;
  }
  static TVarRec Interface(void* v) {
    TVarRec r(nullptr);
    r.VType = vtInterface;
    r.VInterface = v;
    return r;
  }
};

// A read-only view of an open array, built from a braced list, a vector or a pointer and count.
// Take it as a parameter; a named TVarRecArray built from a braced list would outlive the list.
class TVarRecArray {
 public:
  TVarRecArray() = default;
  TVarRecArray(std::initializer_list<TVarRec> list) : FList(list) {}
  TVarRecArray(const std::vector<TVarRec>& v) : FData(v.data()), FCount(v.size()) {}
  TVarRecArray(const TVarRec* data, size_t count) : FData(data), FCount(count) {}
  const TVarRec* begin() const { return FData ? FData : FList.begin(); }
  const TVarRec* end() const { return begin() + size(); }
  size_t size() const { return FData ? FCount : FList.size(); }
  bool empty() const { return size() == 0; }
  int High() const { return static_cast<int>(size()) - 1; }
  const TVarRec& operator[](size_t i) const { return begin()[i]; }

 private:
  std::initializer_list<TVarRec> FList;  // a braced list passed in
  const TVarRec* FData = nullptr;        // or a vector's or caller's storage
  size_t FCount = 0;
};
