// MultiByteToWideChar / WideCharToMultiByte and the code-page queries.
#include <cstring>
#include <string>

#include "codepage.h"
#include "winbase.h"
#include "winnls.h"

namespace {

// Byte count up to the terminator; callers add one so the terminator itself is converted.
int str_length(LPCSTR s) { return static_cast<int>(std::strlen(s)); }

// Counts UTF-16 units up to the first zero unit, so s must be terminated.
int wstr_length(LPCWSTR s) {
  int n = 0;
  while (s[n]) ++n;
  return n;
}

}  // namespace

UINT WINAPI GetACP(void) { return winapi::ansi_code_page(); }

// Picks the OEM page paired with the current ANSI page. Some pages map to themselves; any ANSI
// page not listed, 1252 for example, falls to 437.
UINT WINAPI GetOEMCP(void) {
  switch (winapi::ansi_code_page()) {
    case 932: return 932;
    case 936: return 936;
    case 949: return 949;
    case 950: return 950;
    case 874: return 874;
    case 1250: return 852;
    case 1251: return 866;
    case 1253: return 737;
    case 1254: return 857;
    case 1255: return 862;
    case 1256: return 864;
    case 1257: return 775;
    default: return 437;
  }
}

// A CodePage that resolve_code_page turns into zero is refused with ERROR_INVALID_PARAMETER; any
// other value, aliases included, is tested through the resolved page.
BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) {
  unsigned cp = winapi::resolve_code_page(CodePage);
  if (!cp) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return winapi::is_lead_byte(cp, TestChar) ? TRUE : FALSE;
}

// Always tests against the ANSI page and, unlike the Ex form, has no failure path.
BOOL WINAPI IsDBCSLeadByte(BYTE TestChar) {
  return winapi::is_lead_byte(winapi::ansi_code_page(), TestChar) ? TRUE : FALSE;
}

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
  // A null source or a zero length fails. A null output buffer is allowed only for the size query
  // with cchWideChar 0. Source and output at the same address are refused.
  if (!lpMultiByteStr || cbMultiByte == 0 || cchWideChar < 0 || (cchWideChar > 0 && !lpWideCharStr) ||
      static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  unsigned cp = winapi::resolve_code_page(CodePage);
  if (!cp) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // UTF-8 accepts only MB_ERR_INVALID_CHARS. Other pages also accept the composition and glyph
  // flags, which are checked here but not passed on to decode.
  DWORD allowed = cp == CP_UTF8 ? MB_ERR_INVALID_CHARS
                                : (MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS);
  if (dwFlags & ~allowed) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // With cbMultiByte -1 the terminator is converted too: "ab" gives length 3, so the returned
  // count includes the terminator's output.
  size_t length = cbMultiByte < 0 ? static_cast<size_t>(str_length(lpMultiByteStr)) + 1 : static_cast<size_t>(cbMultiByte);
  std::u16string wide;
  // The strict flag asks decode to fail on invalid input instead of substituting.
  if (!winapi::decode(cp, std::string_view(lpMultiByteStr, length), wide, (dwFlags & MB_ERR_INVALID_CHARS) != 0)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  // Size query: returns the needed count in WCHARs and writes nothing.
  if (cchWideChar == 0) return static_cast<int>(wide.size());
  if (wide.size() > static_cast<size_t>(cchWideChar)) {
    // The buffer still receives the first cchWideChar units before the call returns 0.
    std::memcpy(lpWideCharStr, wide.data(), static_cast<size_t>(cchWideChar) * sizeof(WCHAR));
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(lpWideCharStr, wide.data(), wide.size() * sizeof(WCHAR));
  return static_cast<int>(wide.size());
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) {
  // Same argument rules as MultiByteToWideChar, with cbMultiByte as the output size in bytes.
  if (!lpWideCharStr || cchWideChar == 0 || cbMultiByte < 0 || (cbMultiByte > 0 && !lpMultiByteStr) ||
      static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  unsigned cp = winapi::resolve_code_page(CodePage);
  if (!cp) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (cp == CP_UTF8) {
    // For UTF-8 a default-character pointer or a used-default pointer is an error, and only
    // WC_ERR_INVALID_CHARS is allowed.
    if (lpDefaultChar || lpUsedDefaultChar) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if (dwFlags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
  } else if (dwFlags & ~static_cast<DWORD>(WC_NO_BEST_FIT_CHARS | WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS |
                                           WC_DEFAULTCHAR)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  size_t length = cchWideChar < 0 ? static_cast<size_t>(wstr_length(lpWideCharStr)) + 1 : static_cast<size_t>(cchWideChar);
  // The replacement defaults to "?". A given one keeps its first byte, plus a second byte when the
  // first is a lead byte in cp and the second is non-zero, so a double-byte default stays whole.
  std::string default_char = "?";
  if (lpDefaultChar && lpDefaultChar[0]) {
    default_char.assign(1, lpDefaultChar[0]);
    if (winapi::is_lead_byte(cp, static_cast<unsigned char>(lpDefaultChar[0])) && lpDefaultChar[1])
      default_char.push_back(lpDefaultChar[1]);
  }
  std::string bytes;
  bool used = false;
  // Strict mode applies only to UTF-8 with WC_ERR_INVALID_CHARS. Other pages substitute
  // default_char and report its use through used.
  if (!winapi::encode(cp, std::u16string_view(lpWideCharStr, length), bytes, default_char, &used,
                      cp == CP_UTF8 && (dwFlags & WC_ERR_INVALID_CHARS))) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  // Written before the buffer checks, so a size query or a too-small buffer still reports whether
  // a default was used.
  if (lpUsedDefaultChar) *lpUsedDefaultChar = used ? TRUE : FALSE;
  if (cbMultiByte == 0) return static_cast<int>(bytes.size());
  if (bytes.size() > static_cast<size_t>(cbMultiByte)) {
    // As in the decode direction, the first cbMultiByte bytes are written before the call returns
    // 0.
    std::memcpy(lpMultiByteStr, bytes.data(), static_cast<size_t>(cbMultiByte));
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(lpMultiByteStr, bytes.data(), bytes.size());
  return static_cast<int>(bytes.size());
}
