/*
 * Applies one --option NAME=VALUE to TArchiverOptions. SetOption walks the published property
 * table, takes the first entry whose name matches case-insensitively, and dispatches on the kind
 * of member pointer that entry holds. By that kind, the text is parsed as a bounded number, kept
 * as plain text, appended as a list line, read as a pack filter, or read as a comma list of
 * resource-file uses. Every parser throws UsageError naming the accepted form.
 */
#include "options.h"

#include <charconv>
#include <type_traits>

#include "arcargs.h"
#include "strutils.h"

namespace lqr_arc {

namespace {
// Only the whole text counts: from_chars stops at the first non-digit, so "12x" leaves ptr short
// of end and is refused. A leading "+" is refused, while "-5" passes when low allows it.
int ParseNumber(const std::string& name, const std::string& value, int low, int high) {
  int n = 0;
  const char* end = value.data() + value.size();
  auto [ptr, ec] = std::from_chars(value.data(), end, n);
  if (value.empty() || ec != std::errc() || ptr != end || n < low || n > high)
    throw UsageError{"--option " + name + " takes a number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not \"" + ToUtf8(value) + "\""};
  return n;
}

// Takes either enum name in any case, or the digits 0 and 1 in their place.
TPackFilter ParsePackFilter(const std::string& value) {
  if (SameText(value, "pfArchiver") || value == "0") return pfArchiver;
  if (SameText(value, "pfComponent") || value == "1") return pfComponent;
  throw UsageError{"--option PackFilter takes pfArchiver or pfComponent, not \"" + ToUtf8(value) + "\""};
}

// Each comma-separated item is trimmed and ORs in the bit of its use. For example, " ruOnPack ,
// ruOnUpdate" adds ResFileUsageOf for uses 0 and 3.
TResFileUsage ParseResFileUsage(const std::string& value) {
  static const char* const Names[] = {"ruOnPack", "ruOnUnpack", "ruOnRemoveItem", "ruOnUpdate"};
  TResFileUsage usage = 0;
  size_t start = 0;
  // The <= lets an item after a trailing comma be read; that item is empty and skipped, as is an
  // empty value, which gives 0.
  while (start <= value.size()) {
    size_t comma = value.find(',', start);
    std::string item = Trim(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!item.empty()) {
      bool known = false;
      for (int k = 0; k < 4; ++k)
        if (SameText(item, Names[k])) {
          usage |= ResFileUsageOf(static_cast<TResFileUse>(k));
          known = true;
        }
      if (!known)
        throw UsageError{"--option ResFileUsage takes a comma list of ruOnPack, ruOnUnpack, ruOnRemoveItem, "
                         "ruOnUpdate, not \"" + ToUtf8(item) + "\""};
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return usage;
}
}  // namespace

// The final else branch takes every remaining member kind as the resource-file-use set. A list
// property gains one line per call, so repeated --option jx lines keep their order.
void SetOption(TArchiverOptions& options, const std::string& name, const std::string& value) {
  for (const TOptionProperty& p : TArchiverOptions::Properties()) {
    if (!SameText(name, p.Name)) continue;
    std::visit(
        [&](auto member) {
          using M = decltype(member);
          if constexpr (std::is_same_v<M, int8_t TArchiverOptions::*>)
            options.*member = static_cast<int8_t>(ParseNumber(p.Name, value, -128, 127));
          else if constexpr (std::is_same_v<M, std::string TArchiverOptions::*>)
            options.*member = value;
          else if constexpr (std::is_same_v<M, TStringList TArchiverOptions::*>)
            (options.*member).Add(value);
          else if constexpr (std::is_same_v<M, TPackFilter TArchiverOptions::*>)
            options.*member = ParsePackFilter(value);
          else
            options.*member = ParseResFileUsage(value);
        },
        p.Field);
    return;
  }
  throw UsageError{"--option: no property named \"" + name + "\""};
}

}  // namespace lqr_arc
