// The file system's name matching: '?' becomes DOS_QM, '*' before a dot DOS_STAR, a dot before
// a wildcard or at the end DOS_DOT; "*.*" is "*".
#include "wildcard.h"

#include <vector>

#include "codepage.h"

namespace winapi {
namespace {

constexpr char16_t kDosStar = 0xE000;  // any characters up to the name's last dot
constexpr char16_t kDosQm = 0xE001;    // one character; nothing at a dot or at the end
constexpr char16_t kDosDot = 0xE002;   // a dot, or nothing at the end

}  // namespace

WildcardPattern::WildcardPattern(std::u16string_view pattern) {
  if (pattern == u"*" || pattern == u"*.*") {
    match_all_ = true;
    return;
  }
  for (size_t i = 0; i < pattern.size(); ++i) {
    char16_t c = pattern[i];
    char16_t next = i + 1 < pattern.size() ? pattern[i + 1] : 0;
    if (c == u'?') {
      c = kDosQm;
    } else if (c == u'*' && next == u'.') {
      c = kDosStar;
    } else if (c == u'.' && (next == u'?' || next == u'*' || next == 0)) {
      c = kDosDot;
    } else if (c >= kDosStar && c <= kDosDot) {
      c = 0xFFFF;  // private-use characters of a name never stand for wildcards
    } else {
      c = upcase_char(c);
    }
    pattern_.push_back(c);
  }
}

bool WildcardPattern::matches(std::u16string_view raw_name) const {
  if (match_all_) return true;
  std::u16string name(raw_name);
  for (auto& c : name) c = upcase_char(c);
  const size_t np = pattern_.size(), nn = name.size();
  size_t last_dot = name.rfind(u'.');
  if (last_dot == std::u16string::npos) last_dot = nn;
  // reachable[p * (nn + 1) + n]: pattern position p can be at name position n.
  std::vector<char> reachable((np + 1) * (nn + 1), 0);
  auto at = [&](size_t p, size_t n) -> char& { return reachable[p * (nn + 1) + n]; };
  at(0, 0) = 1;
  for (size_t p = 0; p < np; ++p) {
    char16_t c = pattern_[p];
    for (size_t n = 0; n <= nn; ++n) {
      if (!at(p, n)) continue;
      switch (c) {
        case u'*':
          for (size_t k = n; k <= nn; ++k) at(p + 1, k) = 1;
          break;
        case kDosStar:
          at(p + 1, n) = 1;
          for (size_t k = n; k < last_dot; ++k) at(p + 1, k + 1) = 1;
          break;
        case kDosQm:
          if (n < nn && name[n] != u'.')
            at(p + 1, n + 1) = 1;
          else
            at(p + 1, n) = 1;
          break;
        case kDosDot:
          if (n < nn && name[n] == u'.') at(p + 1, n + 1) = 1;
          if (n == nn) at(p + 1, n) = 1;
          break;
        default:
          if (n < nn && name[n] == c) at(p + 1, n + 1) = 1;
          break;
      }
    }
  }
  return at(np, nn) != 0;
}

}  // namespace winapi
