// Archives for tests, made with the library's own writer and then, where a test needs a hostile
// one, changed in their index or header and sealed again (checksums valid), so that the reader
// gets past its integrity checks to the rule under test.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "format.h"

namespace yz1test {

using Entries = std::vector<std::pair<std::string, std::string>>;  // UTF-8 name, content

// Files with these names and contents; writer options as the library's defaults.
std::string make_archive(const Entries& entries, int level = 3);

// The archive (not protected) with its index changed by `edit` and stored again; the blocks stay.
std::string with_index(const std::string& archive, const std::function<void(yz1::Index&)>& edit);

// The archive with its header changed by `edit` (same fields, so the same size) and sealed again.
std::string with_header(const std::string& archive, const std::function<void(yz1::Header&)>& edit);

}  // namespace yz1test
