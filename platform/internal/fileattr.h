// File attributes over POSIX: the attribute word of an entry, its stored bits (extended
// attribute user.DOSATTRIB, text "0x<hex>"), and conversions shared by the file functions.
#pragma once
#include <sys/stat.h>
#include <time.h>

#include <string>
#include <string_view>

#include "windef.h"

namespace winapi {

// Bits that live in user.DOSATTRIB; the others come from the file itself.
constexpr DWORD kStoredAttributeMask = ~static_cast<DWORD>(0x10 | 0x01 | 0x400 | 0x80 | 0x40);

// Attribute word of an entry from its lstat data. name is its last component (hidden when it
// starts with "."), empty for a drive root.
DWORD attributes_of(const std::string& unix_path, const struct stat& lst, std::string_view name);

// Stores the bits of attributes that are kept in the extended attribute (the rest ignored).
bool store_attributes(const std::string& unix_path, bool is_directory, DWORD attributes, DWORD& error);

FILETIME filetime_from_timespec(const struct timespec& ts);
struct timespec timespec_from_filetime(const FILETIME& ft);

}  // namespace winapi
