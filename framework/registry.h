// TRegistry: one open key below a root key (HKEY_CURRENT_USER unless set), opened with the
// access in Access (full access unless set). TRegIniFile reads and writes values of subkeys
// of that key the way TIniFile treats sections.
#pragma once
#include <cstdint>
#include <string>

#include <windows.h>

#include "classes.h"
#include "sysutils.h"

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

class TRegistry : public TObject {
 public:
  TRegistry();
  explicit TRegistry(REGSAM access);
  ~TRegistry() override;
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  HKEY RootKey() const { return FRootKey; }
  // Switching the root closes the key that is open.
  void SetRootKey(HKEY value);
  REGSAM Access() const { return FAccess; }
  void SetAccess(REGSAM value) { FAccess = value; }
  HKEY CurrentKey() const { return FCurrentKey; }
  const std::string& CurrentPath() const { return FCurrentPath; }

  // A key starting with '\\' is taken from the root, any other from the open key (or the root
  // when none is open). On success the key becomes the open one; on failure nothing changes.
  bool OpenKey(const std::string& key, bool canCreate);
  bool OpenKeyReadOnly(const std::string& key);
  void CloseKey();
  bool KeyExists(const std::string& key);
  bool ValueExists(const std::string& name) const;
  bool DeleteValue(const std::string& name);
  bool DeleteKey(const std::string& key);
  TRegDataType GetDataType(const std::string& name) const;

  // Values of the open key. A missing value reads as "" for ReadString; other failures raise
  // ERegistryException: "Invalid data type for '<name>'" for a value of another type,
  // "Failed to get data for '<name>'" when it cannot be read, "Failed to set data for
  // '<name>'" when it cannot be written.
  std::string ReadString(const std::string& name) const;
  int32_t ReadInteger(const std::string& name) const;
  bool ReadBool(const std::string& name) const;
  void WriteString(const std::string& name, const std::string& value);
  void WriteExpandString(const std::string& name, const std::string& value);
  void WriteInteger(const std::string& name, int32_t value);
  void WriteBool(const std::string& name, bool value);

 protected:
  // Opens a key relative to the open key (or from the root); nullptr on failure.
  HKEY GetKey(const std::string& key, bool canCreate) const;
  void SetCurrentKey(HKEY key) { FCurrentKey = key; }
  bool QueryValue(const std::string& name, DWORD& type, std::string& data) const;

 private:
  HKEY BaseKey(const std::string& key) const;
  static std::string Relative(const std::string& key);
  void WriteData(const std::string& name, DWORD type, const void* data, DWORD size);
  HKEY FRootKey = HKEY_CURRENT_USER;
  HKEY FCurrentKey = nullptr;
  std::string FCurrentPath;
  REGSAM FAccess = KEY_ALL_ACCESS;
};

class TRegIniFile : public TRegistry {
 public:
  // Opens (creating when missing) fileName below HKEY_CURRENT_USER.
  explicit TRegIniFile(const std::string& fileName);
  TRegIniFile(const std::string& fileName, REGSAM access);
  const std::string& FileName() const { return FFileName; }

  // Value ident of the subkey section of the open key (of the open key itself when section is
  // empty). A missing key or value gives the default; a value of another type raises
  // ERegistryException.
  std::string ReadString(const std::string& section, const std::string& ident, const std::string& defaultValue);
  int32_t ReadInteger(const std::string& section, const std::string& ident, int32_t defaultValue);
  bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue);
  // Creates the subkey when missing; ERegistryException when it cannot.
  void WriteString(const std::string& section, const std::string& ident, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& ident, int32_t value);
  void WriteBool(const std::string& section, const std::string& ident, bool value);
  void DeleteKey(const std::string& section, const std::string& ident);

 private:
  std::string FFileName;
};
