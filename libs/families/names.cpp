/*
 * Decides which archive entries a request selects, matching its names and exclusions against entry
 * names with a wildcard matcher. The matcher handles the code page's double-byte characters and
 * folds ASCII case and separators. It also gives the checked path form an entry is written under.
 */
#include "names.h"

#include <windows.h>

#include "family.h"

namespace arcfam {

arcnames::EntryPath entry_path(const EntryInfo& e) {
  // The UTF-8 form is checked when the entry has one; otherwise the raw stored bytes are checked,
  // taking either slash as a separator.
  if (!e.utf8.empty()) return arcnames::check_utf8_entry_path(e.utf8);
  return arcnames::check_entry_path(e.raw, arcnames::Separators::SlashOrBackslash);
}

namespace {
// Makes '/' equal to '\' and ASCII lower case equal to upper, for example 'a' becomes 'A'; bytes
// above 'z' are left as they are.
unsigned char fold(unsigned char c) {
  if (c == '/') return '\\';
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Length of the character at s[i] (2 for a double-byte character).
size_t char_len(std::string_view s, size_t i) {
  // A lead byte in the last position counts as one character, so matching never reads past the
  // end.
  return IsDBCSLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
}

// Matches the set starting at pattern[p] ('[') against name[n..n+len); gives the index after
// the set, or npos when the set does not match.
size_t match_set(std::string_view pattern, size_t p, std::string_view name, size_t n, size_t len) {
  // The search for ']' starts after the first member, so "[]]" is the set "]" and "[[]" the set
  // "[".
  size_t end = pattern.find(']', p + 2);
  if (end == std::string_view::npos) return std::string_view::npos;
  std::string_view set = pattern.substr(p + 1, end - p - 1);
  std::string_view c = name.substr(n, len);
  for (size_t i = 0; i < set.size(); i += char_len(set, i)) {
    size_t l = char_len(set, i);
    // Ranges apply only to single-byte characters. For example, "[a-f]" against 'C' compares 'C'
    // between 'A' and 'F' and matches.
    if (l == 1 && i + 2 < set.size() && set[i + 1] == '-' && len == 1) {
      if (fold(c[0]) >= fold(set[i]) && fold(c[0]) <= fold(set[i + 2])) return end + 1;
      i += 2;
      continue;
    }
    // Double-byte characters must match byte for byte, with no case folding.
    if (l == len && (len == 2 ? set.substr(i, 2) == c : fold(set[i]) == fold(c[0]))) return end + 1;
  }
  return std::string_view::npos;
}

bool match_from(std::string_view pattern, size_t p, std::string_view name, size_t n, bool brackets) {
  while (p < pattern.size()) {
    char pc = pattern[p];
    if (pc == '*') {
      while (p < pattern.size() && pattern[p] == '*') ++p;
      if (p == pattern.size()) return true;
      // Tries the rest of the pattern from every character boundary, including the very end, so a
      // star may match nothing.
      for (size_t k = n; k <= name.size(); k += k < name.size() ? char_len(name, k) : 1)
        if (match_from(pattern, p, name, k, brackets)) return true;
      return false;
    }
    if (n >= name.size()) return false;
    size_t len = char_len(name, n);
    if (pc == '?') {
      ++p;
    } else if (brackets && pc == '[') {
      size_t after = match_set(pattern, p, name, n, len);
      if (after == std::string_view::npos) return false;
      p = after;
    } else {
      size_t plen = char_len(pattern, p);
      // A single-byte pattern character never matches a double-byte name character, and the
      // reverse.
      if (plen != len) return false;
      if (len == 2 ? pattern.substr(p, 2) != name.substr(n, 2)
                   : fold(static_cast<unsigned char>(pc)) != fold(static_cast<unsigned char>(name[n])))
        return false;
      p += plen;
    }
    n += len;
  }
  // Succeeds only when the name is used up exactly as the pattern ends.
  return n == name.size();
}

bool names_entry(const std::string& pattern, const std::string& name, bool brackets) {
  if (pattern == "*.*" || pattern == "*") return true;
  if (wildcard_match(pattern, name, brackets)) return true;
  // A folder names everything below it.
  std::string folder = pattern;
  // One trailing separator is dropped. For example, "docs\" against "docs\a.txt" compares "docs"
  // with "docs", and the name's fifth character is '\', so the entry is selected.
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return !folder.empty() && name.size() > folder.size() && fold(name[folder.size()]) == '\\' &&
         wildcard_match(folder, name.substr(0, folder.size()), brackets);
}
}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view name, bool brackets) {
  return match_from(pattern, 0, name, 0, brackets);
}

bool selected(const Request& r, const EntryInfo& e) {
  // Only the ZIP family treats '[' as a set in request names; exclusions always match it
  // literally.
  const bool brackets = family().kind == Kind::Zip;
  // Exclusions are checked first, so an excluded entry stays out even when a request name selects
  // it.
  for (const std::string& x : r.excludes)
    if (names_entry(x, e.name, false)) return false;
  if (r.files.empty()) return true;
  for (const std::string& f : r.files)
    if (names_entry(f, e.name, brackets)) return true;
  return false;
}

}  // namespace arcfam
