// Profile (INI) functions. Each call reads the file; a write changes only the lines it must and
// replaces the file durably, other processes' writes to it waiting meanwhile.
#include <cstring>
#include <optional>

#include "folder_lock.h"
#include "profile_file.h"
#include "winbase.h"

using winapi::profile::File;
using winapi::profile::Line;

namespace {

constexpr size_t npos = static_cast<size_t>(-1);

// Index of the first "[app]" line, or npos.
size_t find_section(const File& f, std::string_view app) {
  std::string name;
  for (size_t i = 0; i < f.lines.size(); ++i)
    if (winapi::profile::section_name(f.lines[i].text, name) && winapi::profile::same_name(name, app)) return i;
  return npos;
}

// One past the last line of the section whose header is at index header.
size_t section_end(const File& f, size_t header) {
  std::string name;
  size_t i = header + 1;
  while (i < f.lines.size() && !winapi::profile::section_name(f.lines[i].text, name)) ++i;
  return i;
}

size_t find_key(const File& f, size_t header, std::string_view key, std::string* value) {
  std::string k, v;
  for (size_t i = header + 1, end = section_end(f, header); i < end; ++i) {
    if (winapi::profile::key_value(f.lines[i].text, k, v) && winapi::profile::same_name(k, key)) {
      if (value) *value = v;
      return i;
    }
  }
  return npos;
}

// Loads a file for reading: a missing or unreadable one reads as empty, with the error recorded.
File read_file(LPCSTR file_name, DWORD& error) {
  error = ERROR_SUCCESS;
  File f;
  std::string path;
  if (!winapi::profile::resolve(file_name, path, error)) return f;
  winapi::profile::load(path, f, error);
  return f;
}

std::string_view c_string(const std::string& s) { return std::string_view(s.c_str()); }  // up to a NUL byte

// Copies text into a caller's buffer, cutting it to size-1 characters when it does not fit.
DWORD copy_string(std::string_view text, LPSTR buffer, DWORD size) {
  if (text.size() < size) {
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return static_cast<DWORD>(text.size());
  }
  std::memcpy(buffer, text.data(), size - 1);
  buffer[size - 1] = '\0';
  SetLastError(ERROR_MORE_DATA);
  return size - 1;
}

// A list of names, each NUL-terminated, with a final NUL; cut with a double NUL when it does not fit.
// An empty name ("[]", "=value") is left out: its lone NUL would end the list for the caller and
// hide every name after it.
DWORD copy_list(const std::vector<std::string>& names, LPSTR buffer, DWORD size) {
  std::string list;
  for (const auto& n : names)
    if (!c_string(n).empty()) list += std::string(c_string(n)) + '\0';
  if (list.size() + 1 <= size) {
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    return list.empty() ? 0 : static_cast<DWORD>(list.size());
  }
  SetLastError(ERROR_MORE_DATA);
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, list.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

bool has_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Gives a line without a line break one, in the file's encoding, keeping its bytes.
void add_break(File& f, Line& line) {
  if (line.has_break) return;
  line.has_break = true;
  std::string brk;
  if (f.encoding == winapi::profile::Encoding::utf16le) {
    for (char c : f.line_break) brk += std::string{c, '\0'};
  } else {
    brk = f.line_break;
  }
  line.break_bytes = brk;
  if (!line.raw.empty()) line.raw += brk;
}

Line new_line(std::string text) { return Line{std::string(), std::move(text), true, std::string()}; }

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                      DWORD nSize, LPCSTR lpFileName) {
  if (nSize == 0) return 0;
  if (!lpReturnedString) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD error;
  File f = read_file(lpFileName, error);
  DWORD result;
  std::string name;
  if (!lpAppName) {
    std::vector<std::string> names;
    for (const auto& line : f.lines)
      if (winapi::profile::section_name(line.text, name)) names.push_back(name);
    result = copy_list(names, lpReturnedString, nSize);
  } else if (!lpKeyName) {
    std::vector<std::string> names;
    size_t header = find_section(f, winapi::profile::trim(lpAppName));
    if (header != npos) {
      std::string value;
      for (size_t i = header + 1, end = section_end(f, header); i < end; ++i)
        if (winapi::profile::key_value(f.lines[i].text, name, value)) names.push_back(name);
    }
    result = copy_list(names, lpReturnedString, nSize);
  } else {
    std::string value;
    size_t header = find_section(f, winapi::profile::trim(lpAppName));
    if (header != npos && find_key(f, header, winapi::profile::trim(lpKeyName), &value) != npos) {
      result = copy_string(c_string(value), lpReturnedString, nSize);
    } else {
      std::string_view def = lpDefault ? lpDefault : "";
      while (!def.empty() && (def.back() == ' ' || def.back() == '\t')) def.remove_suffix(1);
      result = copy_string(def, lpReturnedString, nSize);
    }
  }
  if (error != ERROR_SUCCESS) SetLastError(error);
  return result;
}

UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
  if (!lpAppName || !lpKeyName) return static_cast<UINT>(nDefault);
  DWORD error;
  File f = read_file(lpFileName, error);
  if (error != ERROR_SUCCESS) SetLastError(error);
  std::string value;
  size_t header = find_section(f, winapi::profile::trim(lpAppName));
  if (header == npos || find_key(f, header, winapi::profile::trim(lpKeyName), &value) == npos) return static_cast<UINT>(nDefault);
  std::string_view v = c_string(value);
  if (v.empty()) return static_cast<UINT>(nDefault);
  // A leading decimal integer ("42A9" is 42); no digits give 0. Out of range saturates.
  size_t i = 0;
  bool negative = false;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
  int64_t n = 0;
  while (i < v.size() && v[i] >= '0' && v[i] <= '9') {
    n = n * 10 + (v[i++] - '0');
    if (n > 0x80000000LL) n = 0x80000000LL;
  }
  if (negative) n = -n;
  if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
  return static_cast<UINT>(static_cast<INT>(n));
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
  if (!lpAppName) {
    // All null only asks to flush a cache; every write is already on disk.
    if (!lpKeyName && !lpString) return TRUE;
    return fail(ERROR_INVALID_PARAMETER);
  }
  std::string app(winapi::profile::trim(lpAppName));
  std::string key(lpKeyName ? winapi::profile::trim(lpKeyName) : "");
  // Refuse what would not read back as written: line breaks, a ']' closing the section name
  // early, a '=' inside a key, a key read as a comment or section.
  if (has_break(app) || app.find(']') != std::string::npos) return fail(ERROR_INVALID_PARAMETER);
  if (lpKeyName && (has_break(key) || key.find('=') != std::string::npos ||
                    (!key.empty() && (key[0] == ';' || key[0] == '['))))
    return fail(ERROR_INVALID_PARAMETER);
  if (lpString && has_break(lpString)) return fail(ERROR_INVALID_PARAMETER);

  std::string path;
  DWORD error = ERROR_SUCCESS;
  if (!winapi::profile::resolve(lpFileName, path, error)) return fail(error);
  // From reading to replacing, other writers of the file wait: each would lose the other's change.
  winapi::FolderLock lock(winapi::profile::replaced_path(path));
  File f;
  if (!winapi::profile::load(path, f, error)) {
    if (error != ERROR_FILE_NOT_FOUND) return fail(error);
    if (!lpKeyName || !lpString) return TRUE;  // nothing to delete
    f = File();
  }
  // In a UTF-8 or UTF-16 file, text the conversion would change (a lone lead byte) would be
  // found under another name, and every later write would add another copy.
  if (lpKeyName && lpString &&
      !(winapi::profile::reads_back(f, app) && winapi::profile::reads_back(f, key) &&
        winapi::profile::reads_back(f, lpString)))
    return fail(ERROR_INVALID_PARAMETER);

  bool changed = false;
  size_t header = find_section(f, app);
  if (!lpKeyName) {
    // Drop every section of that name with its keys; comments and other lines stay.
    while (header != npos) {
      size_t end = section_end(f, header);
      std::string k, v;
      std::vector<Line> kept;
      for (size_t i = 0; i < f.lines.size(); ++i) {
        bool drop = i == header || (i > header && i < end && winapi::profile::key_value(f.lines[i].text, k, v));
        if (!drop) kept.push_back(std::move(f.lines[i]));
      }
      f.lines = std::move(kept);
      changed = true;
      header = find_section(f, app);
    }
  } else if (!lpString) {
    size_t at = header == npos ? npos : find_key(f, header, key, nullptr);
    if (at != npos) {
      f.lines.erase(f.lines.begin() + static_cast<std::ptrdiff_t>(at));
      changed = true;
    }
  } else {
    if (header == npos) {
      if (!f.lines.empty()) add_break(f, f.lines.back());
      f.lines.push_back(new_line("[" + app + "]"));
      f.lines.push_back(new_line(key + "=" + lpString));
      changed = true;
    } else {
      size_t at = find_key(f, header, key, nullptr);
      if (at != npos) {
        std::string k, v;
        winapi::profile::key_value(f.lines[at].text, k, v);
        std::string text = k + "=" + lpString;
        if (text != f.lines[at].text) {
          f.lines[at].raw.clear();
          f.lines[at].text = text;
          changed = true;
        }
      } else {
        // After the section's last key line, or right after its header.
        size_t after = header;
        std::string k, v;
        for (size_t i = header + 1, end = section_end(f, header); i < end; ++i)
          if (winapi::profile::key_value(f.lines[i].text, k, v)) after = i;
        add_break(f, f.lines[after]);
        f.lines.insert(f.lines.begin() + static_cast<std::ptrdiff_t>(after + 1), new_line(key + "=" + lpString));
        changed = true;
      }
    }
  }
  if (!changed) return TRUE;
  if (!winapi::profile::store(path, f, error)) return fail(error);
  return TRUE;
}

DWORD WINAPI GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize) {
  return GetPrivateProfileStringA(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, "win.ini");
}

UINT WINAPI GetProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault) {
  return GetPrivateProfileIntA(lpAppName, lpKeyName, nDefault, "win.ini");
}

BOOL WINAPI WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString) {
  return WritePrivateProfileStringA(lpAppName, lpKeyName, lpString, "win.ini");
}
