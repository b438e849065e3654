// Attribute words from POSIX metadata plus the user.DOSATTRIB extended attribute.
#include "fileattr.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>

#include "errno_map.h"
#include "winbase.h"

namespace winapi {
namespace {

constexpr char kXattrName[] = "user.DOSATTRIB";

// Parses "0x<hex>" (what Samba and Wine write); anything else counts as absent.
bool parse_stored(const char* text, ssize_t length, DWORD& bits) {
  // text is not null-terminated, so length bounds every read. At most eight hex digits are taken,
  // and parsing stops at the first non-hex character. For example, "0x20" gives 0x20, while "0xg"
  // is rejected because no digit follows.
  if (length < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
  DWORD value = 0;
  ssize_t i = 2;
  for (; i < length && i < 10; ++i) {
    char c = text[i];
    int digit = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
    if (digit < 0) break;
    value = value * 16 + static_cast<DWORD>(digit);
  }
  if (i == 2) return false;
  bits = value;
  return true;
}

}  // namespace

// A symlink becomes a reparse point, marked directory or archive according to what the link points
// at, with no stored or read-only bits. For any other entry, masked stored bits are used, or
// archive alone for a regular file with none stored. Zero ends as FILE_ATTRIBUTE_NORMAL; for
// example, a regular file with no attribute and mode 0444 gives ARCHIVE|READONLY.
DWORD attributes_of(const std::string& unix_path, const struct stat& lst, std::string_view name) {
  DWORD attributes = 0;
  if (S_ISLNK(lst.st_mode)) {
    // Never followed by walks that mask the high bits: the link itself is the entry.
    struct stat target;
    bool dir = stat(unix_path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    attributes = FILE_ATTRIBUTE_REPARSE_POINT | (dir ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE);
  } else {
    char text[64];
    // lgetxattr does not follow links. A value larger than 64 bytes fails and falls back to the
    // defaults.
    ssize_t length = lgetxattr(unix_path.c_str(), kXattrName, text, sizeof(text));
    DWORD stored = 0;
    if (length > 0 && parse_stored(text, length, stored)) {
      attributes = stored & kStoredAttributeMask;
    } else {
      attributes = S_ISREG(lst.st_mode) ? FILE_ATTRIBUTE_ARCHIVE : 0;
    }
    if (S_ISDIR(lst.st_mode)) {
      attributes |= FILE_ATTRIBUTE_DIRECTORY;
    } else if (!S_ISREG(lst.st_mode)) {
      attributes |= FILE_ATTRIBUTE_SYSTEM;  // fifos, sockets, devices: nothing a walk should open
    }
    if (!(lst.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  }
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

bool store_attributes(const std::string& unix_path, bool is_directory, DWORD attributes, DWORD& error) {
  DWORD bits = attributes & kStoredAttributeMask;
  DWORD implied = is_directory ? 0 : FILE_ATTRIBUTE_ARCHIVE;
  // When the bits match what attributes_of infers with nothing stored, the extended attribute is
  // removed rather than written. A missing attribute, or one the file system does not support,
  // counts as success. error is set only on a false return.
  if (bits == implied) {
    if (removexattr(unix_path.c_str(), kXattrName) == 0 || errno == ENODATA || errno == ENOTSUP) return true;
    error = error_from_errno(errno);
    return false;
  }
  char text[16];
  int length = std::snprintf(text, sizeof(text), "0x%x", bits);
  if (setxattr(unix_path.c_str(), kXattrName, text, static_cast<size_t>(length), 0) == 0) return true;
  error = errno == ENOTSUP ? ERROR_NOT_SUPPORTED : error_from_errno(errno);
  return false;
}

namespace {
constexpr int64_t kUnixEpochTicks = 116444736000000000LL;  // 1970-01-01 in 100 ns since 1601
}

FILETIME filetime_from_timespec(const struct timespec& ts) {
  // For example, tv_sec 0 gives exactly kUnixEpochTicks. Times before 1601 clamp to zero.
  int64_t ticks = static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100 + kUnixEpochTicks;
  if (ticks < 0) ticks = 0;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
  return ft;
}

struct timespec timespec_from_filetime(const FILETIME& ft) {
  int64_t ticks = static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
  ticks -= kUnixEpochTicks;
  struct timespec ts;
  ts.tv_sec = ticks / 10000000;
  int64_t rem = ticks % 10000000;
  // C++ division truncates toward zero, so this correction floors the result and keeps tv_nsec
  // within [0, 1e9). For example, -1 ticks gives tv_sec -1 and tv_nsec 999999900.
  if (rem < 0) {
    rem += 10000000;
    ts.tv_sec -= 1;
  }
  ts.tv_nsec = static_cast<long>(rem * 100);
  return ts;
}

}  // namespace winapi
