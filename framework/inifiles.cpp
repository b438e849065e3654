/*
 * Reads and writes one INI file by calling the platform's private profile functions on every
 * access, so each read sees the file as it is now. Numbers and booleans are stored as decimal text
 * and read back through ReadString. Section and key lists come from one parser of the
 * NUL-separated buffer. A refused write raises EIniFileException through WriteError.
 */
#include "inifiles.h"

#include <cstring>
#include <vector>

#include <windows.h>

#include "strutils.h"

namespace {
constexpr DWORD ValueBufferSize = 2048;
}  // namespace

void TIniFile::WriteError() const { throw EIniFileException("Unable to write to " + FFileName); }

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue) const {
  char buffer[ValueBufferSize];
  // A longer value is cut to fit the buffer, and n counts the characters copied without the
  // terminator, so the result holds at most 2047 characters.
  DWORD n = GetPrivateProfileStringA(section.c_str(), ident.c_str(), defaultValue.c_str(), buffer, ValueBufferSize,
                                     FFileName.c_str());
  return std::string(buffer, n);
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& ident, int32_t defaultValue) const {
  std::string text = ReadString(section, ident, "");
  // Only plain decimal digits (with a sign) or "0x" hexadecimal count; "$1F" or " 12" do not.
  if (text.empty() || text[0] == '$' || text[0] == ' ') return defaultValue;
  // Example: for "-$10", digits is 1 and text[1] is '$', so the default comes back.
  size_t digits = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (text.size() > digits && text[digits] == '$') return defaultValue;
  return StrToIntDef(text, defaultValue);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const {
  // The default becomes 1 or 0 and comes back through the != 0 test. Any stored non-zero number,
  // such as 2 or -1, reads as true.
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
  if (!WritePrivateProfileStringA(section.c_str(), ident.c_str(), value.c_str(), FFileName.c_str())) WriteError();
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, int32_t value) {
  WriteString(section, ident, IntToStr(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

void TIniFile::ReadNameList(const char* section, TStrings& strings) const {
  // A null section asks for the section names; otherwise the key names of that section are listed.
  strings.Clear();
  std::vector<char> buffer(16 * 1024);
  DWORD n;
  for (;;) {
    n = GetPrivateProfileStringA(section, nullptr, nullptr, buffer.data(), static_cast<DWORD>(buffer.size()),
                                 FFileName.c_str());
    // A list that did not fit comes back as size - 2; try again with more room.
    if (n + 2 < buffer.size()) break;
    // Example: a 16384-byte buffer that comes back with 16382 is doubled to 32768, and the call is
    // repeated.
    buffer.resize(buffer.size() * 2);
  }
  // Each name ends in a NUL, and an empty name ends the list. strnlen is bounded by n, so a
  // missing terminator cannot run past the data.
  for (size_t i = 0; i < n;) {
    size_t len = strnlen(buffer.data() + i, n - i);
    if (len == 0) break;
    strings.Add(std::string(buffer.data() + i, len));
    i += len + 1;
  }
}

void TIniFile::ReadSection(const std::string& section, TStrings& strings) const {
  ReadNameList(section.c_str(), strings);
}

void TIniFile::ReadSections(TStrings& strings) const { ReadNameList(nullptr, strings); }

void TIniFile::ReadSectionValues(const std::string& section, TStrings& strings) const {
  TStringList keys;
  ReadSection(section, keys);
  strings.Clear();
  // Each key costs one more read of the file.
  for (int i = 0; i < keys.Count(); ++i) strings.Add(keys[i] + "=" + ReadString(section, keys[i], ""));
}

bool TIniFile::SectionExists(const std::string& section) const {
  TStringList keys;
  ReadSection(section, keys);
  // A section that exists but has no keys counts as missing.
  return keys.Count() > 0;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& ident) const {
  TStringList keys;
  ReadSection(section, keys);
  return keys.IndexOf(ident) >= 0;
}

void TIniFile::EraseSection(const std::string& section) {
  // A null key removes the whole section.
  if (!WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, FFileName.c_str())) {
    // Erasing a section of a file that does not exist leaves nothing to do.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return;
    WriteError();
  }
}

void TIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  // A null value removes the key. Failure is ignored and raises nothing.
  WritePrivateProfileStringA(section.c_str(), ident.c_str(), nullptr, FFileName.c_str());
}

// The flush form of the call reports FALSE by design; there is nothing to check.
void TIniFile::UpdateFile() { WritePrivateProfileStringA(nullptr, nullptr, nullptr, FFileName.c_str()); }
