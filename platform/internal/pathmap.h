// Windows paths <-> Unix paths through the prefix's dosdevices.
#pragma once
#include <string>
#include <string_view>

#include "windef.h"

struct stat;

namespace winapi {

// Makes a Windows path absolute against the current directory and normalises it:
// "/" -> "\", doubled backslashes collapsed, "." and ".." resolved, "c:x" drive-relative and
// "\x" root-relative forms completed. Fails with ERROR_INVALID_NAME for invalid characters and
// with ERROR_FILENAME_EXCED_RANGE / ERROR_PATH_NOT_FOUND when longer than MAX_PATH-1.
// The result uses the ANSI code page, like the input.
bool full_windows_path(std::string_view path, std::string& out, DWORD& error);

// Maps a Windows path to a Unix path (UTF-8), resolving each existing component
// case-insensitively. Components that do not exist are kept as given (converted to UTF-8), so
// the result names where a new file would be created. Fails as full_windows_path does, and with
// ERROR_PATH_NOT_FOUND for an unknown drive.
bool windows_to_unix(std::string_view path, std::string& out, DWORD& error);

// The Windows path (ANSI code page) of an absolute Unix path: the longest-matching drive in
// dosdevices, else Z:.
std::string unix_to_windows(std::string_view unix_path);

// The current directory as a Windows path (no trailing backslash except at a drive root).
std::string current_directory();

}  // namespace winapi

namespace winapi {

// Where a Windows path leads on the Unix side; the working form of the functions above.
struct ResolvedPath {
  std::u16string windows;      // the normalised full Windows path
  std::string unix;            // the Unix path (UTF-8), existing components in their real case
  std::string name;            // the Unix name of the last component (empty at a drive root)
  bool exists = false;         // the whole path names an existing entry
  bool parent_exists = false;  // the folder that would hold the last component exists
  bool is_root = false;        // a drive root such as "C:\"
  bool has_entry_stat = false;  // the caller's entry_stat received lstat() of the whole path
};

enum PathFlags : unsigned {
  kPathNoCharCheck = 1,  // no invalid-character check (GetFullPathNameA takes any name)
};

bool full_windows_path_w(std::u16string_view path, std::u16string& out, DWORD& error, unsigned flags = 0);
// With entry_stat, the lstat() that found the whole path is handed back, sparing the caller another.
bool resolve_path(std::string_view ansi_path, ResolvedPath& out, DWORD& error, unsigned flags = 0,
                  struct ::stat* entry_stat = nullptr);
bool resolve_path_w(std::u16string_view path, ResolvedPath& out, DWORD& error, unsigned flags = 0,
                    struct ::stat* entry_stat = nullptr);
std::u16string unix_to_windows_w(std::string_view unix_path);
std::u16string current_directory_w();
void set_current_directory_w(std::u16string path);

// Unix path of a drive's root ("c" -> ".../drive_c"), empty when the drive is not defined.
std::string drive_root(char16_t letter);

}  // namespace winapi
