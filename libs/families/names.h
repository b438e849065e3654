// Which entries a request names, and where an entry may be written.
#pragma once
#include <string>
#include <string_view>

#include "cmdline.h"
#include "entry_path.h"
#include "reader.h"

namespace arcfam {

// The entry's name checked in the form that becomes the path (its code-page form).
arcnames::EntryPath entry_path(const EntryInfo& e);

// A whole name against a wildcard: '*' spans separators, '?' one character, ASCII case ignored,
// '\' and '/' match each other; with brackets, "[...]" is a set of characters ("[[]" a '[').
bool wildcard_match(std::string_view pattern, std::string_view name, bool brackets);

// The request's names (none: all) select the entry by wildcard or as a folder above it; the
// exclusions deselect it.
bool selected(const Request& r, const EntryInfo& e);

}  // namespace arcfam
