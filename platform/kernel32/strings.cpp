// Multi-byte aware character stepping, case mapping and comparison of ANSI strings.
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "codepage.h"
#include "winbase.h"
#include "winnls.h"

namespace {

bool lead_byte(unsigned cp, char c) { return winapi::is_lead_byte(cp, static_cast<unsigned char>(c)); }

// Maps one character (1 or 2 bytes) in place through UTF-16; a mapping that would change the
// byte length leaves the character as it is.
void map_char(unsigned cp, char* p, size_t len, bool upper) {
  if (len == 1 && static_cast<unsigned char>(*p) < 0x80) {
    char c = *p;
    if (upper && c >= 'a' && c <= 'z') *p = static_cast<char>(c - 32);
    if (!upper && c >= 'A' && c <= 'Z') *p = static_cast<char>(c + 32);
    return;
  }
  std::u16string wide;
  if (!winapi::decode(cp, std::string_view(p, len), wide, true) || wide.size() != 1) return;
  char16_t mapped = upper ? winapi::upcase_char(wide[0]) : winapi::lowcase_char(wide[0]);
  if (mapped == wide[0]) return;
  std::string bytes;
  if (!winapi::encode(cp, std::u16string_view(&mapped, 1), bytes, "?", nullptr, true) || bytes.size() != len) return;
  std::memcpy(p, bytes.data(), len);
}

DWORD map_buffer(LPSTR s, DWORD length, bool upper) {
  unsigned cp = winapi::ansi_code_page();
  DWORD i = 0;
  while (i < length) {
    size_t len = (lead_byte(cp, s[i]) && i + 1 < length) ? 2 : 1;
    map_char(cp, s + i, len, upper);
    i += static_cast<DWORD>(len);
  }
  return length;
}

LPSTR map_string(LPSTR s, bool upper) {
  if (!s) return nullptr;
  // A pointer whose high word is zero carries a single character in its low word.
  if ((reinterpret_cast<uintptr_t>(s) >> 16) == 0) {
    char c = static_cast<char>(reinterpret_cast<uintptr_t>(s) & 0xFF);
    map_buffer(&c, 1, upper);
    return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(static_cast<unsigned char>(c)));
  }
  map_buffer(s, static_cast<DWORD>(std::strlen(s)), upper);
  return s;
}

// Sort weight of a UTF-16 unit: like the user locale's sort, symbols come before digits and
// digits before letters; case is folded here and decided afterwards.
uint32_t primary_weight(char16_t c) {
  char16_t u = winapi::upcase_char(c);
  if (u >= 0x80) return 0x10000u + u;
  if (u >= 'A' && u <= 'Z') return 0x300u + u;
  if (u >= '0' && u <= '9') return 0x200u + u;
  return 0x100u + u;
}

bool all_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The user locale's comparison of two strings of UTF-16 units (or ASCII bytes, which are the
// same units): a CSTR_* value.
template <class Text>
int compare_units(Text a, Text b, DWORD flags) {
  bool ignore_symbols = flags & NORM_IGNORESYMBOLS;
  auto unit = [](Text s, size_t i) { return static_cast<char16_t>(static_cast<std::make_unsigned_t<typename Text::value_type>>(s[i])); };
  auto skip = [&](Text s, size_t i) {
    while (ignore_symbols && i < s.size() && primary_weight(unit(s, i)) < 0x200) ++i;
    return i;
  };
  size_t i = skip(a, 0), j = skip(b, 0);
  int case_result = 0;
  while (i < a.size() && j < b.size()) {
    char16_t ca = unit(a, i), cb = unit(b, j);
    uint32_t wa = primary_weight(ca), wb = primary_weight(cb);
    if (wa != wb) return wa < wb ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
    // Lower case sorts before upper case; the first difference decides when nothing else does.
    if (!case_result && ca != cb) case_result = (ca != winapi::upcase_char(ca)) ? -1 : 1;
    i = skip(a, i + 1);
    j = skip(b, j + 1);
  }
  if (i < a.size()) return CSTR_GREATER_THAN;
  if (j < b.size()) return CSTR_LESS_THAN;
  if (!(flags & NORM_IGNORECASE) && case_result) return case_result < 0 ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
  return CSTR_EQUAL;
}

LCID lcid_of_code_page(unsigned cp) {
  switch (cp) {
    case 932: return 0x0411;
    case 936: return 0x0804;
    case 949: return 0x0412;
    case 950: return 0x0404;
    case 874: return 0x041E;
    case 1250: return 0x0405;
    case 1251: return 0x0419;
    case 1253: return 0x0408;
    case 1254: return 0x041F;
    case 1255: return 0x040D;
    case 1256: return 0x0401;
    case 1257: return 0x0425;
    case 1258: return 0x042A;
    default: return 0x0409;
  }
}

}  // namespace

LPSTR WINAPI CharNextA(LPCSTR lpsz) {
  if (!*lpsz) return const_cast<LPSTR>(lpsz);
  if (lead_byte(winapi::ansi_code_page(), *lpsz) && lpsz[1]) return const_cast<LPSTR>(lpsz + 2);
  return const_cast<LPSTR>(lpsz + 1);
}

LPSTR WINAPI CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent) {
  // Only a walk from the start tells a trail byte (which may look like '\\') from a character.
  while (*lpszStart && lpszStart < lpszCurrent) {
    LPCSTR next = CharNextA(lpszStart);
    if (next >= lpszCurrent) break;
    lpszStart = next;
  }
  return const_cast<LPSTR>(lpszStart);
}

LPSTR WINAPI CharUpperA(LPSTR lpsz) { return map_string(lpsz, true); }
LPSTR WINAPI CharLowerA(LPSTR lpsz) { return map_string(lpsz, false); }

DWORD WINAPI CharUpperBuffA(LPSTR lpsz, DWORD cchLength) { return lpsz ? map_buffer(lpsz, cchLength, true) : 0; }
DWORD WINAPI CharLowerBuffA(LPSTR lpsz, DWORD cchLength) { return lpsz ? map_buffer(lpsz, cchLength, false) : 0; }

LCID WINAPI GetUserDefaultLCID(void) { return lcid_of_code_page(winapi::ansi_code_page()); }
LCID WINAPI GetThreadLocale(void) { return GetUserDefaultLCID(); }

int WINAPI CompareStringA(LCID Locale, DWORD dwCmpFlags, LPCSTR lpString1, int cchCount1, LPCSTR lpString2,
                          int cchCount2) {
  if (!lpString1 || !lpString2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const DWORD known = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | NORM_IGNOREKANATYPE |
                      NORM_IGNOREWIDTH | SORT_STRINGSORT;
  if (dwCmpFlags & ~known) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  size_t n1 = cchCount1 < 0 ? std::strlen(lpString1) : strnlen(lpString1, static_cast<size_t>(cchCount1));
  size_t n2 = cchCount2 < 0 ? std::strlen(lpString2) : strnlen(lpString2, static_cast<size_t>(cchCount2));
  std::string_view s1(lpString1, n1), s2(lpString2, n2);
  // Every ANSI code page agrees with ASCII below 0x80: such text is compared without decoding.
  if (all_ascii(s1) && all_ascii(s2)) return compare_units(s1, s2, dwCmpFlags);
  unsigned cp = winapi::ansi_code_page();
  std::u16string a, b;
  winapi::decode(cp, s1, a, false);
  winapi::decode(cp, s2, b, false);
  return compare_units(std::u16string_view(a), std::u16string_view(b), dwCmpFlags);
}

int WINAPI lstrlenA(LPCSTR lpString) { return lpString ? static_cast<int>(std::strlen(lpString)) : 0; }

int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2) {
  if (!lpString1 || !lpString2) return (lpString1 ? 1 : 0) - (lpString2 ? 1 : 0);
  return CompareStringA(GetThreadLocale(), 0, lpString1, -1, lpString2, -1) - CSTR_EQUAL;
}

int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) {
  if (!lpString1 || !lpString2) return (lpString1 ? 1 : 0) - (lpString2 ? 1 : 0);
  return CompareStringA(GetThreadLocale(), NORM_IGNORECASE, lpString1, -1, lpString2, -1) - CSTR_EQUAL;
}
