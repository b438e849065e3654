// GetUserNameA: the profile user of the prefix, whose folder is C:\users\<name>.
#include <cstring>

#include "codepage.h"
#include "prefix.h"
#include "winbase.h"

// Returns the prefix's profile user, converted from UTF-8 to the ANSI code page.
BOOL WINAPI GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer) {
  if (!pcbBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string name = winapi::utf8_to_ansi(winapi::profile_user());
  auto needed = static_cast<DWORD>(name.size() + 1);
  // The count includes the NUL: a five-character name needs 6, which is stored back both when the
  // call fails and when it succeeds.
  if (!lpBuffer || *pcbBuffer < needed) {
    *pcbBuffer = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(lpBuffer, name.c_str(), needed);
  *pcbBuffer = needed;
  return TRUE;
}
