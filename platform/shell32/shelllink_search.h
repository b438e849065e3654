// The search for a link's target that has moved or been renamed, as Resolve does it.
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "shelllink_format.h"

namespace winapi {

// Looks below each folder of roots (full Windows paths, searched in order, each to a few levels
// of subfolders) for an entry of the target's kind that has the target's name (compared without
// regard to case) or its size and creation time (a renamed target). The best match wins: name
// and facts over name alone over facts alone, then the first found. Empty when nothing matches
// before the deadline.
std::u16string find_moved_target(std::u16string_view old_path, const ShellLinkData& target,
                                 const std::vector<std::u16string>& roots,
                                 std::chrono::steady_clock::time_point deadline);

}  // namespace winapi
