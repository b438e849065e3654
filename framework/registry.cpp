/*
 * TRegistry keeps a root key, an access mask and one open current key with its path. Names
 * beginning with '\' resolve against the root; others resolve against the current key, or the root
 * when none is open. Values are read, written and deleted in the current key, falling back to the
 * root. TRegIniFile builds an INI-style section and key interface on top. Each call opens the
 * section as a subkey for its own duration and makes it the current key while the TRegistry method
 * runs. It then restores the previous key, even when that method throws.
 */
#include "registry.h"

#include <vector>

#include "strutils.h"

namespace {
bool IsPredefined(HKEY key) {
  auto v = reinterpret_cast<uintptr_t>(key);
  // Handles in this range count as predefined and are never passed to RegCloseKey.
  return v >= 0x80000000u && v <= 0x80000006u;
}
}  // namespace

TRegistry::TRegistry() = default;
TRegistry::TRegistry(REGSAM access) : FAccess(access) {}
TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(HKEY value) {
  if (value == FRootKey) return;
  FRootKey = value;
  // The open key was found under the old root, so it is closed.
  CloseKey();
}

void TRegistry::CloseKey() {
  if (FCurrentKey && !IsPredefined(FCurrentKey)) RegCloseKey(FCurrentKey);
  FCurrentKey = nullptr;
  FCurrentPath.clear();
}

HKEY TRegistry::BaseKey(const std::string& key) const {
  bool absolute = !key.empty() && key[0] == '\\';
  return (absolute || !FCurrentKey) ? FRootKey : FCurrentKey;
}

std::string TRegistry::Relative(const std::string& key) {
  return !key.empty() && key[0] == '\\' ? key.substr(1) : key;
}

HKEY TRegistry::GetKey(const std::string& key, bool canCreate) const {
  HKEY result = nullptr;
  std::string sub = Relative(key);
  LONG status;
  // An empty name is never created. RegOpenKeyExA with an empty subkey opens a new handle to the
  // base key itself.
  if (canCreate && !sub.empty())
    status = RegCreateKeyExA(BaseKey(key), sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, FAccess, nullptr, &result,
                             nullptr);
  else
    status = RegOpenKeyExA(BaseKey(key), sub.c_str(), 0, FAccess, &result);
  // Any failure gives nullptr, and the status code is dropped.
  return status == ERROR_SUCCESS ? result : nullptr;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  // The key is opened before CloseKey because a relative name resolves against the current key.
  // Example: with path "Software\A", "B" gives "Software\A\B", while "\Software\C" gives
  // "Software\C".
  HKEY opened = GetKey(key, canCreate);
  if (!opened) return false;
  bool absolute = !key.empty() && key[0] == '\\';
  std::string path = absolute || FCurrentPath.empty() ? Relative(key) : FCurrentPath + "\\" + key;
  CloseKey();
  FCurrentKey = opened;
  FCurrentPath = path;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  REGSAM saved = FAccess;
  // KEY_READ applies to this one call; the caller's mask comes back afterwards.
  FAccess = KEY_READ;
  bool ok = OpenKey(key, false);
  FAccess = saved;
  return ok;
}

bool TRegistry::KeyExists(const std::string& key) {
  REGSAM saved = FAccess;
  FAccess = KEY_READ;
  HKEY h = GetKey(key, false);
  FAccess = saved;
  // Only existence matters, so the handle is closed at once.
  if (h && !IsPredefined(h)) RegCloseKey(h);
  return h != nullptr;
}

bool TRegistry::QueryValue(const std::string& name, DWORD& type, std::string& data) const {
  HKEY key = FCurrentKey ? FCurrentKey : FRootKey;
  DWORD size = 0;
  // The first call asks only for the type and size.
  if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  for (int attempt = 0; attempt < 4; ++attempt) {
    data.assign(size, '\0');
    DWORD got = size;
    LONG status = RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &got);
    if (status == ERROR_SUCCESS) {
      data.resize(got);
      return true;
    }
    if (status != ERROR_MORE_DATA) return false;
    // Example: with size 10 and a reported 30, the retry uses 30; if nothing larger is reported,
    // 10 becomes 36. After four ERROR_MORE_DATA rounds the result is false.
    size = got > size ? got : size * 2 + 16;  // the value grew in between
  }
  return false;
}

bool TRegistry::ValueExists(const std::string& name) const {
  DWORD type = 0;
  DWORD size = 0;
  HKEY key = FCurrentKey ? FCurrentKey : FRootKey;
  return RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
}

TRegDataType TRegistry::GetDataType(const std::string& name) const {
  DWORD type = 0, size = 0;
  HKEY key = FCurrentKey ? FCurrentKey : FRootKey;
  if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return rdUnknown;
  switch (type) {
    case REG_SZ: return rdString;
    case REG_EXPAND_SZ: return rdExpandString;
    case REG_DWORD: return rdInteger;
    case REG_BINARY: return rdBinary;
    default: return rdUnknown;
  }
}

bool TRegistry::DeleteValue(const std::string& name) {
  return RegDeleteValueA(FCurrentKey ? FCurrentKey : FRootKey, name.c_str()) == ERROR_SUCCESS;
}

bool TRegistry::DeleteKey(const std::string& key) {
  return RegDeleteKeyA(BaseKey(key), Relative(key).c_str()) == ERROR_SUCCESS;
}

std::string TRegistry::ReadString(const std::string& name) const {
  DWORD type = 0;
  std::string data;
  // A missing value gives an empty string rather than an exception, unlike ReadInteger.
  if (!QueryValue(name, type, data)) return {};
  if (type != REG_SZ && type != REG_EXPAND_SZ) throw ERegistryException("Invalid data type for '" + name + "'");
  // The stored text may or may not carry its terminator.
  size_t end = data.find('\0');
  if (end != std::string::npos) data.resize(end);
  return data;
}

int32_t TRegistry::ReadInteger(const std::string& name) const {
  DWORD type = 0;
  std::string data;
  if (!QueryValue(name, type, data)) throw ERegistryException("Failed to get data for '" + name + "'");
  if (type != REG_DWORD || data.size() != 4) throw ERegistryException("Invalid data type for '" + name + "'");
  // Bytes are least significant first: 01 00 00 80 give 0x80000001, which the cast turns into
  // -2147483647.
  uint32_t v = static_cast<uint8_t>(data[0]) | static_cast<uint32_t>(static_cast<uint8_t>(data[1])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(data[2])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(data[3])) << 24;
  return static_cast<int32_t>(v);
}

bool TRegistry::ReadBool(const std::string& name) const { return ReadInteger(name) != 0; }

void TRegistry::WriteData(const std::string& name, DWORD type, const void* data, DWORD size) {
  if (RegSetValueExA(FCurrentKey ? FCurrentKey : FRootKey, name.c_str(), 0, type, static_cast<const BYTE*>(data),
                     size) != ERROR_SUCCESS)
    throw ERegistryException("Failed to set data for '" + name + "'");
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  // The extra byte is the terminator that c_str provides.
  WriteData(name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& value) {
  WriteData(name, REG_EXPAND_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

void TRegistry::WriteInteger(const std::string& name, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  // Uses the same byte order ReadInteger reads back.
  BYTE bytes[4] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                   static_cast<BYTE>(v >> 24)};
  WriteData(name, REG_DWORD, bytes, 4);
}

void TRegistry::WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }

// ---- TRegIniFile

TRegIniFile::TRegIniFile(const std::string& fileName) : TRegIniFile(fileName, KEY_ALL_ACCESS) {}

TRegIniFile::TRegIniFile(const std::string& fileName, REGSAM access) : TRegistry(access), FFileName(fileName) {
  // The file name names a key, created when missing. It becomes the current key that sections are
  // opened under.
  OpenKey(fileName, true);
}

namespace {
// The subkey named by a section, opened for the duration of one access; the open key itself
// for an empty section.
class SectionKey {
 public:
  // owned is true only for a handle this object opened. The open key itself is borrowed and must
  // not be closed here.
  SectionKey(HKEY key, bool owned) : FKey(key), FOwned(owned) {}
  ~SectionKey() {
    if (FOwned && FKey) RegCloseKey(FKey);
  }
  SectionKey(const SectionKey&) = delete;
  SectionKey& operator=(const SectionKey&) = delete;
  HKEY Get() const { return FKey; }

 private:
  HKEY FKey;
  bool FOwned;
};
}  // namespace

std::string TRegIniFile::ReadString(const std::string& section, const std::string& ident,
                                    const std::string& defaultValue) {
  // An empty section reads from the open key itself. A named section is opened relative to the
  // open key unless it starts with '\'.
  SectionKey key(section.empty() ? CurrentKey() : GetKey(section, false), !section.empty());
  if (!key.Get()) return defaultValue;
  HKEY saved = CurrentKey();
  SetCurrentKey(key.Get());
  try {
    // ValueExists is checked first because TRegistry::ReadString gives "" for a missing value
    // rather than the default. A wrong data type throws and is caught below to restore the key.
    std::string result = ValueExists(ident) ? TRegistry::ReadString(ident) : defaultValue;
    SetCurrentKey(saved);
    return result;
  } catch (...) {
    SetCurrentKey(saved);
    throw;
  }
}

int32_t TRegIniFile::ReadInteger(const std::string& section, const std::string& ident, int32_t defaultValue) {
  SectionKey key(section.empty() ? CurrentKey() : GetKey(section, false), !section.empty());
  if (!key.Get()) return defaultValue;
  HKEY saved = CurrentKey();
  SetCurrentKey(key.Get());
  try {
    int32_t result = defaultValue;
    TRegDataType type = GetDataType(ident);
    // Text values are parsed with StrToIntDef, matching WriteInteger, which stores decimal text. A
    // DWORD value is read directly, and any other type throws.
    if (type == rdString || type == rdExpandString)
      result = StrToIntDef(TRegistry::ReadString(ident), defaultValue);
    else if (ValueExists(ident))
      result = TRegistry::ReadInteger(ident);
    SetCurrentKey(saved);
    return result;
  } catch (...) {
    SetCurrentKey(saved);
    throw;
  }
}

bool TRegIniFile::ReadBool(const std::string& section, const std::string& ident, bool defaultValue) {
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TRegIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
  // Writing creates the section subkey when it is missing.
  SectionKey key(section.empty() ? CurrentKey() : GetKey(section, true), !section.empty());
  if (!key.Get()) throw ERegistryException("Failed to set data for '" + ident + "'");
  HKEY saved = CurrentKey();
  SetCurrentKey(key.Get());
  try {
    TRegistry::WriteString(ident, value);
    SetCurrentKey(saved);
  } catch (...) {
    SetCurrentKey(saved);
    throw;
  }
}

void TRegIniFile::WriteInteger(const std::string& section, const std::string& ident, int32_t value) {
  WriteString(section, ident, IntToStr(value));
}

void TRegIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

void TRegIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  SectionKey key(section.empty() ? CurrentKey() : GetKey(section, false), !section.empty());
  // Removes the value named ident, not a subkey. A failure is silently ignored.
  if (key.Get()) RegDeleteValueA(key.Get(), ident.c_str());
}
