/*
 * Matches entry names against wildcard patterns in one forward pass, comparing case-folded bytes
 * and treating '\' and '/' as the same character.
 */
#include "names.h"

#include <cctype>

namespace yz1 {

bool wildcard_match(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") pattern = "*";
  auto norm = [](char c) {
    if (c == '\\') return '/';
    return char(std::tolower(static_cast<unsigned char>(c)));
  };
  // Iterative matcher with one backtrack point for the last '*'.
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || norm(pattern[p]) == norm(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // After a mismatch that follows a '*', the star takes one more name byte and matching
      // resumes after it; "*b" against "ab" fails at 'a', then the retry matches 'b'.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace yz1
