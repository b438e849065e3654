// Windows file-name patterns: '*', '?', and the DOS forms they take before a dot or at the
// end ("*.*" matches every name, "*." names without a dot, "a?" also "a"). Case-insensitive.
#pragma once
#include <string>
#include <string_view>

namespace winapi {

class WildcardPattern {
 public:
  explicit WildcardPattern(std::u16string_view pattern);
  bool matches(std::u16string_view name) const;

 private:
  std::u16string pattern_;  // upper-cased, with the DOS forms as private-use markers
  bool match_all_ = false;
};

}  // namespace winapi
