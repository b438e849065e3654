/*
 * Implements the string helpers: printf-style formatting, integer-to-text conversion and parsing
 * with decimal or hexadecimal input, trimming, case mapping, comparisons, character walking,
 * backslash helpers, system error text and ANSI/UTF-16 conversion. Functions that walk bytes step
 * with CharLengthAt, so a double-byte character of the ANSI code page is handled as one unit and a
 * trail byte is never mistaken for an ASCII character. UpperCase, LowerCase and CompareText map
 * only ASCII letters; the Ansi functions and SameText use the user locale through the Windows API.
 */
#include "strutils.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include <windows.h>

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // The first pass only measures, using a copy, because vsnprintf consumes the va_list it is
  // given.
  int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (needed > 0) {
    // One extra byte holds the NUL that vsnprintf writes, and it is trimmed afterwards; a
    // zero-length result stays empty.
    out.resize(static_cast<size_t>(needed) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(needed));
  }
  va_end(args);
  if (needed < 0) throw EConvertError(std::string("Format '") + format + "' invalid or incompatible with argument");
  return out;
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

std::string IntToHex(int64_t value, int digits) {
  uint64_t bits = static_cast<uint64_t>(value);
  // A negative value within the 32-bit range prints as its 32-bit pattern (-16 gives FFFFFFF0),
  // and a lower one prints as 64 bits. digits only pads with leading zeros and never cuts a longer
  // result.
  if (value < 0 && value >= INT32_MIN) bits &= 0xFFFFFFFFu;
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  do {
    out.insert(out.begin(), hex[bits & 0xF]);
    bits >>= 4;
  } while (bits != 0);
  if (digits > 0 && out.size() < static_cast<size_t>(digits)) out.insert(0, static_cast<size_t>(digits) - out.size(), '0');
  return out;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses the whole text; `wrapLimit` is the largest hexadecimal value accepted, which then wraps
// into the signed range of the target (FFFFFFFF reads as -1 for 32 bits).
bool ParseInteger(const std::string& s, int64_t minValue, int64_t maxValue, uint64_t hexLimit, int64_t& result) {
  // Accepts leading spaces only (no other blanks and nothing trailing), an optional sign, then
  // decimal digits, or hex digits after '$' or "0x". The sign comes before the prefix, so "-$10"
  // gives -16.
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    negative = s[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < s.size() && s[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= s.size()) return false;
  uint64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    int d = hex ? HexDigit(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
    if (d < 0) return false;
    uint64_t base = hex ? 16 : 10;
    // A magnitude that would pass 64 bits is refused before the multiplication, so the loop itself
    // cannot overflow.
    if (magnitude > (UINT64_MAX - static_cast<uint64_t>(d)) / base) return false;
    magnitude = magnitude * base + static_cast<uint64_t>(d);
  }
  if (hex) {
    if (magnitude > hexLimit) return false;
    int64_t v;
    // Example for 32 bits: $80000000 exceeds INT32_MAX, so v = 0x80000000 - 0xFFFFFFFF - 1, which
    // is INT32_MIN.
    if (magnitude > static_cast<uint64_t>(maxValue))  // wraps like the machine word it stands for
      v = static_cast<int64_t>(magnitude - hexLimit - 1);
    else
      v = static_cast<int64_t>(magnitude);
    // The negation of minValue cannot be represented, so "-$80000000" is refused, while
    // "-$FFFFFFFF" gives 1.
    if (negative && v == minValue) return false;
    result = negative ? -v : v;
    return true;
  }
  if (negative) {
    if (magnitude > static_cast<uint64_t>(maxValue) + 1) return false;
    // A magnitude one past maxValue is exactly minValue. It is returned directly because its
    // positive form does not fit int64_t for the 64-bit target.
    result = magnitude == static_cast<uint64_t>(maxValue) + 1 ? minValue : -static_cast<int64_t>(magnitude);
    return true;
  }
  if (magnitude > static_cast<uint64_t>(maxValue)) return false;
  result = static_cast<int64_t>(magnitude);
  return true;
}

[[noreturn]] void ThrowNotInteger(const std::string& s) { throw EConvertError("'" + s + "' is not a valid integer value"); }

}  // namespace

bool TryStrToInt(const std::string& s, int32_t& value) {
  int64_t v;
  if (!ParseInteger(s, INT32_MIN, INT32_MAX, 0xFFFFFFFFu, v)) return false;
  value = static_cast<int32_t>(v);
  return true;
}

int32_t StrToInt(const std::string& s) {
  int32_t v;
  if (!TryStrToInt(s, v)) ThrowNotInteger(s);
  return v;
}

int32_t StrToIntDef(const std::string& s, int32_t defaultValue) {
  int32_t v;
  return TryStrToInt(s, v) ? v : defaultValue;
}

bool TryStrToInt64(const std::string& s, int64_t& value) {
  return ParseInteger(s, INT64_MIN, INT64_MAX, UINT64_MAX, value);
}

int64_t StrToInt64(const std::string& s) {
  int64_t v;
  if (!TryStrToInt64(s, v)) ThrowNotInteger(s);
  return v;
}

int64_t StrToInt64Def(const std::string& s, int64_t defaultValue) {
  int64_t v;
  return TryStrToInt64(s, v) ? v : defaultValue;
}

namespace {
// Every control character counts as blank, as well as the space.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

std::string Trim(const std::string& s) { return TrimLeft(TrimRight(s)); }

std::string TrimLeft(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return s.substr(i);
}

std::string TrimRight(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  return s.substr(0, n);
}

// ASCII case mapping must not touch a trail byte that happens to be a letter (0x40-0x7E).
std::string UpperCase(const std::string& s) {
  std::string out = s;
  for (size_t i = 0; i < out.size(); i += CharLengthAt(out, i))
    if (out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 32);
  return out;
}

std::string LowerCase(const std::string& s) {
  std::string out = s;
  for (size_t i = 0; i < out.size(); i += CharLengthAt(out, i))
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] + 32);
  return out;
}

int CompareText(const std::string& a, const std::string& b) {
  std::string ua = UpperCase(a), ub = UpperCase(b);
  // Compares bytes after ASCII upper-casing and reduces the result to -1, 0 or 1; the locale plays
  // no part.
  return ua.compare(ub) < 0 ? -1 : (ua == ub ? 0 : 1);
}

std::string AnsiUpperCase(const std::string& s) {
  std::string out = s;
  if (!out.empty()) CharUpperBuffA(out.data(), static_cast<DWORD>(out.size()));
  return out;
}

std::string AnsiLowerCase(const std::string& s) {
  std::string out = s;
  if (!out.empty()) CharLowerBuffA(out.data(), static_cast<DWORD>(out.size()));
  return out;
}

namespace {
int CompareInLocale(DWORD flags, const std::string& a, const std::string& b) {
  int r = CompareStringA(LOCALE_USER_DEFAULT, flags, a.data(), static_cast<int>(a.size()), b.data(),
                         static_cast<int>(b.size()));
  if (r == 0) {
    // The locale could not compare (e.g. invalid bytes): fall back to a byte order.
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  // CompareStringA returns CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN, which are consecutive,
  // so subtracting CSTR_EQUAL gives -1, 0 or 1.
  return r - CSTR_EQUAL;
}
}  // namespace

int AnsiCompareStr(const std::string& a, const std::string& b) { return CompareInLocale(0, a, b); }
int AnsiCompareText(const std::string& a, const std::string& b) { return CompareInLocale(NORM_IGNORECASE, a, b); }
bool AnsiSameText(const std::string& a, const std::string& b) { return AnsiCompareText(a, b) == 0; }
// Like AnsiSameText, this is locale-aware and case-insensitive.
bool SameText(const std::string& a, const std::string& b) { return AnsiCompareText(a, b) == 0; }

size_t CharLengthAt(const std::string& s, size_t index) {
  // A lead byte in the last position counts as one byte, so loops that step by this length stop
  // exactly at the end.
  if (index + 1 < s.size() && IsDBCSLeadByte(static_cast<BYTE>(s[index]))) return 2;
  return 1;
}

bool IsTrailByteAt(const std::string& s, size_t index) {
  // Walks whole characters from the start up to index. Passing over index means it is the second
  // byte of a double-byte character. The cost grows with index.
  size_t i = 0;
  while (i < index) i += CharLengthAt(s, i);
  return i != index;
}

std::string_view AnsiLastChar(const std::string& s) {
  if (s.empty()) return {};
  size_t i = 0, last = 0;
  while (i < s.size()) {
    last = i;
    i += CharLengthAt(s, i);
  }
  // The view points into s and holds one or two bytes, so it is valid only while s is unchanged.
  return std::string_view(s).substr(last);
}

int AnsiPos(const std::string& sub, const std::string& s) {
  if (sub.empty()) return 0;
  // Positions are 1-based, with 0 for not found and for an empty sub. Matches are tried only at
  // character starts, so a match never begins on a trail byte. Example: AnsiPos("=", "a=b") is 2.
  for (size_t i = 0; i + sub.size() <= s.size(); i += CharLengthAt(s, i))
    if (s.compare(i, sub.size(), sub) == 0) return static_cast<int>(i) + 1;
  return 0;
}

int LastDelimiter(const std::string& delimiters, const std::string& s) {
  int found = 0;
  for (size_t i = 0; i < s.size();) {
    size_t len = CharLengthAt(s, i);
    // Only single-byte characters are tested, so a trail byte equal to a delimiter is not counted.
    // The result is the 1-based position of the last hit, or 0 when there is none.
    if (len == 1 && delimiters.find(s[i]) != std::string::npos) found = static_cast<int>(i) + 1;
    i += len;
  }
  return found;
}

bool IsPathDelimiter(const std::string& s, int index) {
  if (index < 1 || static_cast<size_t>(index) > s.size()) return false;
  size_t i = static_cast<size_t>(index) - 1;
  // index is 1-based, and a backslash byte that is the second half of a double-byte character does
  // not count.
  return s[i] == '\\' && !IsTrailByteAt(s, i);
}

std::string IncludeTrailingBackslash(const std::string& s) {
  // Testing the last whole character keeps a double-byte character whose trail byte equals '\\'
  // from being taken for a backslash. An empty s gains one, and Exclude returns it unchanged.
  return AnsiLastChar(s) == "\\" ? s : s + "\\";
}

std::string ExcludeTrailingBackslash(const std::string& s) {
  return AnsiLastChar(s) == "\\" ? s.substr(0, s.size() - 1) : s;
}

std::string SysErrorMessage(uint32_t errorCode) {
  char buffer[512];
  // Language 0 lets the system choose the language. Trailing blanks, including the line break, and
  // periods are stripped, and a failed lookup gives an empty string.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, errorCode, 0, buffer,
                           sizeof buffer, nullptr);
  while (n > 0 && (static_cast<unsigned char>(buffer[n - 1]) <= ' ' || buffer[n - 1] == '.')) --n;
  return std::string(buffer, n);
}

std::u16string AnsiToWide(const std::string& s) {
  if (s.empty()) return {};
  // The first call only measures and the second converts into a buffer of that size. Empty input
  // and a failed conversion both give an empty string; WideToAnsi follows the same pattern.
  int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::string WideToAnsi(const std::u16string& s) {
  if (s.empty()) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
  return out;
}
