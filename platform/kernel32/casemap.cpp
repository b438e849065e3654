// Simple one-to-one case mapping of UTF-16 code units, as the file system and the "A" string
// functions use it (no locale tailoring, no length-changing mappings).
#include <algorithm>

#include "codepage.h"

namespace winapi {
namespace {

struct CaseRange {
  char16_t first;
  char16_t last;
  int delta;
  int stride;
};

#include "casemap_table.inc"

template <size_t N>
char16_t map_char(const CaseRange (&table)[N], char16_t c) {
  auto it = std::upper_bound(std::begin(table), std::end(table), c,
                             [](char16_t value, const CaseRange& r) { return value < r.first; });
  if (it == std::begin(table)) return c;
  const CaseRange& r = *(it - 1);
  if (c > r.last || (c - r.first) % r.stride != 0) return c;
  return static_cast<char16_t>(c + r.delta);
}

}  // namespace

char16_t upcase_char(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  return map_char(kUpperRanges, c);
}

char16_t lowcase_char(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  return map_char(kLowerRanges, c);
}

}  // namespace winapi
