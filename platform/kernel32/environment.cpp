// GetEnvironmentVariableA over the process environment (names case-insensitive, values
// converted from UTF-8 to the ANSI code page), with the Windows folders a program expects.
#include <stdlib.h>

#include <cstring>
#include <string>

#include "codepage.h"
#include "winbase.h"

extern char** environ;

namespace {

bool lookup(const std::string& name, std::string& value) {
  if (const char* exact = getenv(name.c_str())) {
    value = exact;
    return true;
  }
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (!eq || eq == *e) continue;
    if (winapi::names_equal_ignoring_case(std::string_view(*e, static_cast<size_t>(eq - *e)), name)) {
      value = eq + 1;
      return true;
    }
  }
  return false;
}

// Variables every Windows process has, when the Unix environment does not set them.
bool builtin(const std::string& name, std::string& value) {
  auto is = [&](const char* n) { return winapi::names_equal_ignoring_case(name, n); };
  if (is("windir") || is("SystemRoot")) {
    value = "C:\\windows";
  } else if (is("SystemDrive")) {
    value = "C:";
  } else if (is("TEMP") || is("TMP")) {
    char buffer[MAX_PATH];
    DWORD n = GetTempPathA(sizeof(buffer), buffer);
    if (n == 0 || n >= sizeof(buffer)) return false;
    value.assign(buffer, n > 3 ? n - 1 : n);
    return true;  // already in the ANSI code page
  } else {
    return false;
  }
  return true;
}

}  // namespace

DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
  if (!lpName || !*lpName || std::strchr(lpName, '=')) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  std::string name = winapi::ansi_to_utf8(lpName);
  std::string value;
  bool is_temp = winapi::names_equal_ignoring_case(name, "TEMP") || winapi::names_equal_ignoring_case(name, "TMP");
  if (lookup(name, value) && !(is_temp && !(value.size() >= 3 && value[1] == ':' && value[2] == '\\'))) {
    value = winapi::utf8_to_ansi(value);
  } else if (!builtin(name, value)) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  if (!lpBuffer || nSize <= value.size()) return static_cast<DWORD>(value.size() + 1);
  std::memcpy(lpBuffer, value.c_str(), value.size() + 1);
  return static_cast<DWORD>(value.size());
}
