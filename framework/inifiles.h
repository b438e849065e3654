// TIniFile: one INI file read and written key by key through the platform's profile functions
// (nothing is cached). Section and key names match without regard to case; a missing file,
// section or key gives the caller's default. A write that the platform refuses raises
// EIniFileException "Unable to write to <file>".
#pragma once
#include <cstdint>
#include <string>

#include "classes.h"
#include "stringlist.h"

class TIniFile : public TObject {
 public:
  // A name without a folder means a file in the Windows folder, as the profile functions do.
  explicit TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}
  const std::string& FileName() const { return FFileName; }

  // At most 2047 characters.
  std::string ReadString(const std::string& section, const std::string& ident, const std::string& defaultValue) const;
  // Decimal, or hexadecimal after "0x"/"0X"; anything else (including an empty value) gives
  // the default.
  int32_t ReadInteger(const std::string& section, const std::string& ident, int32_t defaultValue) const;
  // An integer, non-zero meaning true.
  bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const;
  void WriteString(const std::string& section, const std::string& ident, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& ident, int32_t value);  // decimal
  void WriteBool(const std::string& section, const std::string& ident, bool value);          // "1" / "0"

  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& ident) const;
  // Key names of a section, in file order (the list is cleared first).
  void ReadSection(const std::string& section, TStrings& strings) const;
  void ReadSections(TStrings& strings) const;
  // "key=value" lines of a section.
  void ReadSectionValues(const std::string& section, TStrings& strings) const;
  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& ident);
  // Asks the platform to flush its copy of the file (every write above already went out).
  void UpdateFile();

 private:
  [[noreturn]] void WriteError() const;
  // The double-NUL-terminated list the profile functions give for a null section or key.
  void ReadNameList(const char* section, TStrings& strings) const;
  std::string FFileName;
};
