// Path queries: current, full, searched, Windows, system and temporary folders, temporary names.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "codepage.h"
#include "fileattr.h"
#include "lqrprefix.h"
#include "pathmap.h"
#include "winbase.h"
#include "winnls.h"

using namespace winapi;

namespace {

// The usual "copy or report the size needed" contract: length without the terminator on
// success, the size needed including it when the buffer is too small.
DWORD copy_out(const std::string& value, LPSTR buffer, DWORD size) {
  // Example: "C:\\windows" (10 chars) with size 10 returns 11 and copies nothing; with size 11 it
  // copies 11 bytes and returns 10. A null buffer gets the size needed.
  if (!buffer || size <= value.size()) return static_cast<DWORD>(value.size() + 1);
  std::memcpy(buffer, value.c_str(), value.size() + 1);
  return static_cast<DWORD>(value.size());
}

// Pointer to the last component of a path in buffer (null when it ends with a separator).
LPSTR file_part(LPSTR buffer) {
  LPSTR part = nullptr;
  // CharNextA steps over whole double-byte characters, so a trail byte equal to '\\' is not taken
  // as a separator.
  for (LPSTR p = buffer; *p; p = CharNextA(p))
    if (*p == '\\') part = p + 1;
  // Example: "C:\\dir\\a.txt" gives "a.txt"; "C:\\dir\\" and a path with no backslash give null.
  return part && *part ? part : nullptr;
}

// True only when the path resolves and exists; full then holds the resolved Windows form, not the
// name as given.
bool exists(const std::u16string& windows_path, std::u16string& full) {
  ResolvedPath path;
  DWORD error = 0;
  if (!resolve_path_w(windows_path, path, error) || !path.exists) return false;
  full = path.windows;
  return true;
}

bool has_extension(std::u16string_view name) {
  size_t dot = name.rfind(u'.');
  size_t sep = name.find_last_of(u"\\/:");
  // Only a dot after the last separator counts: "dir.x\\file" has no extension.
  return dot != std::u16string_view::npos && (sep == std::u16string_view::npos || dot > sep);
}

std::string executable_folder() {
  char buffer[4096];
  // readlink does not terminate its text, so the string is built from the returned length; the
  // folder is everything before the last '/'.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0) return {};
  std::string path(buffer, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/'));
}

}  // namespace

DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
  return copy_out(current_directory(), lpBuffer, nBufferLength);
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName) {
  ResolvedPath path;
  DWORD error = 0;
  if (!lpPathName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!resolve_path(lpPathName, path, error)) {
    SetLastError(error);
    return FALSE;
  }
  struct stat st;
  // A path that resolves but is not found gives FILE_NOT_FOUND when its parent exists and
  // PATH_NOT_FOUND when it does not.
  if (!path.exists || stat(path.unix.c_str(), &st) != 0) {
    SetLastError(path.parent_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  std::u16string value = path.windows;
  // Drops a trailing backslash except on a drive root: "C:\\tmp\\" becomes "C:\\tmp", while "C:\\"
  // stays as it is.
  if (value.size() > 3 && value.back() == u'\\') value.pop_back();
  set_current_directory_w(std::move(value));
  return TRUE;
}

DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart) {
  if (!lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string full;
  DWORD error = 0;
  if (!full_windows_path_w(ansi_to_utf16(lpFileName), full, error, kPathNoCharCheck)) {
    SetLastError(error);
    return 0;
  }
  std::string value = utf16_to_ansi(full);
  DWORD rc = copy_out(value, lpBuffer, nBufferLength);
  // The file part points into the caller's buffer, so it is set only when the copy succeeded; when
  // the buffer is too small it is null.
  if (lpFilePart) *lpFilePart = rc < nBufferLength ? file_part(lpBuffer) : nullptr;
  return rc;
}

DWORD WINAPI LqrGetUnixFileNameA(LPCSTR lpszWindowsPath, LPSTR lpBuffer, DWORD nBufferLength) {
  if (!lpszWindowsPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string unix_path;
  DWORD error = 0;
  if (!windows_to_unix(lpszWindowsPath, unix_path, error)) {
    SetLastError(error);
    return 0;
  }
  return copy_out(unix_path, lpBuffer, nBufferLength);
}

DWORD WINAPI LqrGetDosFileNameA(LPCSTR lpszUnixPath, LPSTR lpBuffer, DWORD nBufferLength) {
  // Only absolute Unix paths are accepted.
  if (!lpszUnixPath || lpszUnixPath[0] != '/') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return copy_out(unix_to_windows(lpszUnixPath), lpBuffer, nBufferLength);
}

namespace {
// The folders of the environment's PATH, last in the default search order as on Windows. A
// Windows list ("C:\\x;D:\\y") is split at ';'; the Unix one a program inherits ("/usr/bin:/bin")
// at ':', each folder reached through the drive that maps it (Z: for the host's root).
std::vector<std::u16string> path_variable_folders() {
  std::vector<std::u16string> folders;
  const char* value = getenv("PATH");
  if (!value || !*value) return folders;
  const std::string list = value;
  // A value that starts with '/' and holds no ';' is read as a Unix list; any other value as a
  // Windows list.
  const bool unix_list = list[0] == '/' && list.find(';') == std::string::npos;
  const char separator = unix_list ? ':' : ';';
  // Running up to i == size handles the last segment; empty segments are skipped, and in a Unix
  // list so are relative ones and those that map to no drive.
  for (size_t i = 0; i <= list.size();) {
    size_t j = list.find(separator, i);
    if (j == std::string::npos) j = list.size();
    std::string folder = list.substr(i, j - i);
    if (unix_list && !folder.empty() && folder[0] == '/') {
      std::u16string mapped = unix_to_windows_w(folder);
      if (!mapped.empty()) folders.push_back(std::move(mapped));
    } else if (!unix_list && !folder.empty()) {
      folders.push_back(utf8_to_utf16(folder));
    }
    i = j + 1;
  }
  return folders;
}
}  // namespace

DWORD WINAPI SearchPathA(LPCSTR lpPath, LPCSTR lpFileName, LPCSTR lpExtension, DWORD nBufferLength, LPSTR lpBuffer,
                         LPSTR* lpFilePart) {
  if (!lpFileName || !*lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string name = ansi_to_utf16(lpFileName);
  // The extension is appended only when the name has none of its own.
  if (lpExtension && !has_extension(name)) name += ansi_to_utf16(lpExtension);
  std::u16string found;
  // A name that has a separator or a drive colon is checked as given, with no search through
  // folders.
  bool explicit_path = name.find_first_of(u"\\/:") != std::u16string::npos;
  if (explicit_path) {
    exists(name, found);
  } else {
    std::vector<std::u16string> folders;
    if (lpPath) {
      std::u16string list = ansi_to_utf16(lpPath);
      size_t i = 0;
      while (i <= list.size()) {
        size_t j = list.find(u';', i);
        if (j == std::u16string::npos) j = list.size();
        // Empty segments, from ";;" or a trailing ';', are skipped.
        if (j > i) folders.push_back(list.substr(i, j - i));
        i = j + 1;
      }
    } else {
      // Default order: the executable's folder, the current folder, the system and Windows
      // folders, then the folders of PATH.
      std::string exe = executable_folder();
      if (!exe.empty()) folders.push_back(unix_to_windows_w(exe));
      folders.push_back(current_directory_w());
      folders.push_back(u"C:\\windows\\system32");
      folders.push_back(u"C:\\windows");
      for (auto& folder : path_variable_folders()) folders.push_back(std::move(folder));
    }
    for (const auto& folder : folders) {
      std::u16string candidate = folder;
      // Example: "C:\\bin" and "x.exe" give "C:\\bin\\x.exe"; an empty folder entry leaves the
      // name relative.
      if (!candidate.empty() && candidate.back() != u'\\' && candidate.back() != u'/') candidate += u'\\';
      // The first folder that holds the name wins.
      if (exists(candidate + name, found)) break;
    }
  }
  if (found.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  std::string value = utf16_to_ansi(found);
  DWORD rc = copy_out(value, lpBuffer, nBufferLength);
  if (lpFilePart) *lpFilePart = rc < nBufferLength ? file_part(lpBuffer) : nullptr;
  return rc;
}

// Fixed folders that do not depend on the environment.
UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) { return copy_out("C:\\windows", lpBuffer, uSize); }

UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
  return copy_out("C:\\windows\\system32", lpBuffer, uSize);
}

DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
  // A TMP or TEMP holding a drive path ("C:\\...") wins; otherwise the Unix temporary folder as
  // seen through Z:.
  std::u16string path;
  for (const char* name : {"TMP", "TEMP"}) {
    const char* value = getenv(name);
    // The checks run in order and stop early, so no byte past the terminator of a short value is
    // read; Unix paths and relative values are passed over.
    if (value && value[0] && value[1] == ':' && value[2] == '\\') {
      path = utf8_to_utf16(value);
      break;
    }
  }
  if (path.empty()) {
    const char* unix_tmp = getenv("TMPDIR");
    path = unix_to_windows_w(unix_tmp && unix_tmp[0] == '/' ? unix_tmp : "/tmp");
  }
  // The result ends with a backslash.
  if (path.back() != u'\\') path += u'\\';
  return copy_out(utf16_to_ansi(path), lpBuffer, nBufferLength);
}

UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
  if (!lpPathName || !lpTempFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string folder = lpPathName;
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  std::string prefix;
  // At most the first three characters of the prefix are used; a null prefix adds nothing.
  for (LPCSTR p = lpPrefixString; p && *p && prefix.size() < 3; ++p) prefix += *p;
  // Only the low 16 bits count, so the number in the name is at most four hex digits.
  unsigned unique = uUnique & 0xFFFF;
  // Example: folder "C:\\t", prefix "abc" and number 0x1A2B give "C:\\t\\abc1A2B.tmp".
  auto name_for = [&](unsigned number) {
    char hex[8];
    std::snprintf(hex, sizeof(hex), "%X", number);
    return folder + prefix + hex + ".tmp";
  };
  // With a number from the caller the name is only formatted: no file is created and no existence
  // check is made.
  if (unique) {
    std::string name = name_for(unique);
    // The name and its terminator must fit in MAX_PATH.
    if (name.size() > MAX_PATH - 1) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
    return unique;
  }
  // Try numbers from a time-based start until a new file can be created.
  unsigned start = (GetTickCount() & 0xFFFF) ? (GetTickCount() & 0xFFFF) : 1;
  // The search starts at the low 16 bits of the tick count, with 0 replaced by 1, since a zero
  // uUnique is the request for a generated number.
  unsigned number = start;
  do {
    std::string name = name_for(number);
    if (name.size() > MAX_PATH - 1) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    // CREATE_NEW fails when the file already exists, so a name is claimed only by the call that
    // created the file.
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
      SetLastError(ERROR_SUCCESS);
      return number;
    }
    DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      // A missing folder is reported as ERROR_DIRECTORY; any other error ends the search
      // unchanged.
      SetLastError(error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND ? ERROR_DIRECTORY : error);
      return 0;
    }
    // Wraps from 0xFFFF to 1, skipping 0; the loop ends once every number has been tried.
    number = number == 0xFFFF ? 1 : number + 1;
  } while (number != start);
  // Every number from 1 to 0xFFFF names an existing file.
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}
