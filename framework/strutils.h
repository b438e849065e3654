// String helpers over 8-bit text in the ANSI code page (a double-byte code page such as 932,
// where the second byte of a character may equal '\\'). Positions that AnsiPos,
// IsPathDelimiter and LastDelimiter take and return count from 1, 0 meaning "none".
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "sysutils.h"

// Formats as std::printf does, checked by the compiler against its arguments (text as const char*).
//   Format("Sum=0x%04X", 0xD02) => "Sum=0x0D02"
// Raises EConvertError when the C library refuses the format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string IntToStr(int64_t value);
// Upper-case hexadecimal with at least `digits` digits: IntToHex(0xD02, 4) => "0D02".
// Negative values are shown in two's complement of 32 bits (64 when they need it).
std::string IntToHex(int64_t value, int digits);

// Decimal with an optional sign, or hexadecimal after "$", "0x" or "0X"; leading blanks are
// allowed. Hexadecimal up to FFFFFFFF wraps to a negative value like a 32-bit word does.
// StrToInt raises EConvertError "'<text>' is not a valid integer value".
int32_t StrToInt(const std::string& s);
int32_t StrToIntDef(const std::string& s, int32_t defaultValue);
bool TryStrToInt(const std::string& s, int32_t& value);
int64_t StrToInt64(const std::string& s);
int64_t StrToInt64Def(const std::string& s, int64_t defaultValue);
bool TryStrToInt64(const std::string& s, int64_t& value);

// Trim* remove blanks and control characters (everything up to ' ').
std::string Trim(const std::string& s);
std::string TrimLeft(const std::string& s);
std::string TrimRight(const std::string& s);

// ASCII letters only; double-byte characters are left alone.
std::string UpperCase(const std::string& s);
std::string LowerCase(const std::string& s);
int CompareText(const std::string& a, const std::string& b);  // ASCII, case-insensitive
// The user's locale (CharUpperBuffA / CharLowerBuffA), double-byte aware.
std::string AnsiUpperCase(const std::string& s);
std::string AnsiLowerCase(const std::string& s);

// Comparisons in the user's locale (CompareStringA): <0, 0, >0.
int AnsiCompareStr(const std::string& a, const std::string& b);
int AnsiCompareText(const std::string& a, const std::string& b);
bool AnsiSameText(const std::string& a, const std::string& b);
bool SameText(const std::string& a, const std::string& b);

// The last whole character of s (one or two bytes), empty for an empty string:
//   AnsiLastChar("c:\\") => "\\";  AnsiLastChar("\x95\x5C") => "\x95\x5C" (one CP932 character).
std::string_view AnsiLastChar(const std::string& s);
// Byte length of the character starting at byte `index` (0-based): 2 for a lead byte with its
// trail present, else 1.
size_t CharLengthAt(const std::string& s, size_t index);
// True when byte `index` (0-based) is the second byte of a double-byte character.
bool IsTrailByteAt(const std::string& s, size_t index);

// 1-based position of the first occurrence of sub that starts on a character boundary; 0 if none.
int AnsiPos(const std::string& sub, const std::string& s);
// 1-based position of the last single-byte character of s that is one of delimiters; 0 if none.
int LastDelimiter(const std::string& delimiters, const std::string& s);
// True when the 1-based index points at a '\\' that is a character of its own (not a trail byte).
bool IsPathDelimiter(const std::string& s, int index);
//   IncludeTrailingBackslash("c:\\a") => "c:\\a\\";  ("c:\\a\\") => unchanged;
//   ("x\x95\x5C") => "x\x95\x5C\\" (the 0x5C is a trail byte).
std::string IncludeTrailingBackslash(const std::string& s);
std::string ExcludeTrailingBackslash(const std::string& s);

// Text of a Windows error code, without the trailing full stop and line break.
std::string SysErrorMessage(uint32_t errorCode);

// Between the ANSI code page and UTF-16.
std::u16string AnsiToWide(const std::string& s);
std::string WideToAnsi(const std::u16string& s);
