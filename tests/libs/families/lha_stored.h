// Stored (-lh0-) LHA archives with level-0 headers, written from the format's public description,
// for tests: Debian has no tool that writes LHA.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace lqrtest {

// name (code-page bytes, '\' between folders) => content; the archive's bytes.
std::string StoredLha(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace lqrtest
