// Case-insensitive name lookups in folders, with a per-process cache of which names each recently
// used folder holds, so that asking for a name that is not there costs no directory scan.
#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace winapi {

// The real name of an entry of the folder `dir` that equals `name` ignoring case, or empty when
// there is none. `dir_stat` is stat() of `dir`. The caller has already found that no entry has
// exactly `name`; the answer may still be `name` itself when it was created meanwhile.
std::string find_name_ignoring_case(const std::string& dir, const struct stat& dir_stat, std::string_view name);

// Drops every cached folder.
void reset_folder_names();

// The cache starts once the process has read this many more entries in plain scans (a short
// program never pays for watching folders); 0 starts it at the next lookup.
void cache_folder_names_from(size_t entries);

}  // namespace winapi
