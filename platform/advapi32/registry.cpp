// Registry functions over the prefix's hives. HKEY_LOCAL_MACHINE is system.reg,
// HKEY_CURRENT_USER is user.reg, HKEY_CLASSES_ROOT is HKLM\Software\Classes.
#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "codepage.h"
#include "registry.h"
#include "winreg.h"

using winapi::reg::Document;
using winapi::reg::Hive;
using winapi::reg::Key;
using winapi::reg::Value;

namespace {

// A handle stores a hive and a path rather than a pointer into the tree, so each call looks the
// key up again under the hive lock and learns only then whether it is gone.
struct OpenKey {
  bool exists = true;  // false for the roots that open nothing
  Hive hive = Hive::machine;
  std::vector<std::u16string> path;
  // Set by map_access from the rights asked for. Calls test it for KEY_QUERY_VALUE, KEY_SET_VALUE
  // or KEY_ENUMERATE_SUB_KEYS, and the roots get KEY_ALL_ACCESS.
  REGSAM access = KEY_ALL_ACCESS;
  bool predefined = false;  // HKEY_CLASSES_ROOT's key may not exist yet; an opened one was deleted
};

// Guards handles and next_handle. It is held only inside resolve, add_handle and RegCloseKey,
// never across a with_hive call.
std::mutex handle_lock;
std::unordered_map<uintptr_t, OpenKey> handles;
// Starts far below the predefined root values that RegCloseKey skips and steps by 4; a closed
// value is not handed out again.
uintptr_t next_handle = 0x1000;

constexpr REGSAM kMaximumAllowed = 0x02000000;

// Keeps the low 16 specific-right bits and drops everything above them; only the generic bits and
// MAXIMUM_ALLOWED add rights back, with GENERIC_ALL or MAXIMUM_ALLOWED granting KEY_ALL_ACCESS.
REGSAM map_access(REGSAM sam) {
  REGSAM access = sam & 0xFFFF;
  if (sam & GENERIC_READ) access |= KEY_READ;
  if (sam & GENERIC_WRITE) access |= KEY_WRITE;
  if (sam & (GENERIC_ALL | kMaximumAllowed)) access |= KEY_ALL_ACCESS;
  return access;
}

// Roots map to fixed hive paths without touching the table, and HKEY_CLASSES_ROOT becomes HKLM's
// Software\Classes. HKEY_USERS, HKEY_CURRENT_CONFIG and HKEY_DYN_DATA resolve to a key marked as
// not existing, so reads find nothing and writes are denied. Any other value must be a live table
// entry, else false. The caller gets a copy, so a later close does not affect a call already
// running.
bool resolve(HKEY hkey, OpenKey& out) {
  auto value = reinterpret_cast<uintptr_t>(hkey);
  if (hkey == HKEY_LOCAL_MACHINE) {
    out = OpenKey{true, Hive::machine, {}, KEY_ALL_ACCESS, true};
  } else if (hkey == HKEY_CURRENT_USER) {
    out = OpenKey{true, Hive::user, {}, KEY_ALL_ACCESS, true};
  } else if (hkey == HKEY_CLASSES_ROOT) {
    out = OpenKey{true, Hive::machine, {u"Software", u"Classes"}, KEY_ALL_ACCESS, true};
  } else if (hkey == HKEY_USERS || hkey == HKEY_CURRENT_CONFIG || hkey == HKEY_DYN_DATA) {
    out = OpenKey{false, Hive::machine, {}, KEY_ALL_ACCESS, true};
  } else {
    std::lock_guard<std::mutex> guard(handle_lock);
    auto it = handles.find(value);
    if (it == handles.end()) return false;
    out = it->second;
  }
  return true;
}

HKEY add_handle(OpenKey key) {
  std::lock_guard<std::mutex> guard(handle_lock);
  uintptr_t value = next_handle;
  next_handle += 4;
  handles.emplace(value, std::move(key));
  return reinterpret_cast<HKEY>(value);
}

// API exits pass their status through here so that a failure also becomes the thread's last error;
// success leaves the last error alone.
LONG done(LONG status) {
  if (status != ERROR_SUCCESS) SetLastError(static_cast<DWORD>(status));
  return status;
}

bool ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Names are converted through the code page, but plain ASCII goes straight through: the code page
// itself is read from the registry, so looking it up must not need it.
std::u16string widen(std::string_view s) {
  // Bytes below 0x80 widen one to one, so "Control" becomes u"Control" without any code page
  // lookup.
  if (ascii(s)) return std::u16string(s.begin(), s.end());
  return winapi::ansi_to_utf16(s);
}

std::string narrow(std::u16string_view w) {
  bool plain = true;
  for (char16_t c : w)
    if (c >= 0x80) plain = false;
  // Every unit is below 0x80 here, so truncating each one to a byte is exact.
  if (plain) return std::string(w.begin(), w.end());
  // Converted piece by piece so that embedded NULs (REG_MULTI_SZ) survive.
  std::string out;
  size_t start = 0;
  // The loop runs once more after the last NUL, so the final piece is converted; each NUL in the
  // input yields exactly one NUL in the output, and an empty last piece adds nothing.
  while (start <= w.size()) {
    size_t end = w.find(u'\0', start);
    if (end == std::u16string_view::npos) end = w.size();
    out += winapi::utf16_to_ansi(w.substr(start, end - start));
    if (end < w.size()) out.push_back('\0');
    start = end + 1;
  }
  return out;
}

bool string_type(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Non-string types come back exactly as stored. String data is read as little-endian pairs, and an
// odd trailing byte is dropped. Terminators pass through narrow, so the ANSI byte count includes
// them: a stored 61 00 00 00 becomes 61 00.
std::vector<uint8_t> data_to_ansi(const Value& v) {
  if (!string_type(v.type)) return v.data;
  std::u16string w;
  for (size_t i = 0; i + 1 < v.data.size(); i += 2) w.push_back(static_cast<char16_t>(v.data[i] | (v.data[i + 1] << 8)));
  std::string a = narrow(w);
  return std::vector<uint8_t>(a.begin(), a.end());
}

// Splits a subkey argument. A leading or doubled backslash is refused; one trailing is allowed.
LONG parse_subkey(LPCSTR subkey, std::vector<std::u16string>& parts) {
  parts.clear();
  // A null or empty subkey names the base key itself, with no parts.
  if (!subkey || !*subkey) return ERROR_SUCCESS;
  std::u16string w = widen(subkey);
  if (w.size() > 1 && w.back() == u'\\') w.pop_back();
  size_t start = 0;
  while (start <= w.size()) {
    size_t end = w.find(u'\\', start);
    if (end == std::u16string::npos) end = w.size();
    if (end == start) return ERROR_BAD_PATHNAME;
    if (end - start > 255) return ERROR_INVALID_PARAMETER;
    parts.push_back(w.substr(start, end - start));
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

// Runs fn on the key a handle names; ERROR_KEY_DELETED when it vanished.
LONG on_key(const OpenKey& k, bool write, const std::function<LONG(Key&, bool&)>& fn) {
  // With write false, with_hive discards any change fn makes, so a read can never alter the hive.
  if (!k.exists) return write ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
  return static_cast<LONG>(winapi::reg::with_hive(k.hive, write, [&](Document& doc, bool& changed) -> DWORD {
    Key* key = winapi::reg::find_key(doc.root, k.path);
    if (!key) return k.predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
    return static_cast<DWORD>(fn(*key, changed));
  }));
}

// The subkey is parsed before the base's existence is checked, so a malformed path wins over a
// missing root. Opening takes only the hive lock; creating also takes the writer's folder lock.
// The new handle records the full path and rights mapped from sam, not limited by the base
// handle's own rights, and predefined false, so a key missing later reports ERROR_KEY_DELETED.
LONG open_or_create(HKEY hkey, LPCSTR subkey, REGSAM sam, PHKEY result, bool create, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  OpenKey base;
  if (!resolve(hkey, base)) return ERROR_INVALID_HANDLE;
  std::vector<std::u16string> parts;
  LONG status = parse_subkey(subkey, parts);
  if (status != ERROR_SUCCESS) return status;
  if (!base.exists) return create ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
  bool created = false;
  status = static_cast<LONG>(winapi::reg::with_hive(base.hive, create, [&](Document& doc, bool& changed) -> DWORD {
    Key* key = winapi::reg::find_key(doc.root, base.path);
    // When the base key is missing, only a create through a predefined handle rebuilds it. Opens
    // report not found through a root and ERROR_KEY_DELETED through an opened handle.
    if (!key && !(create && base.predefined)) return base.predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
    if (!key) {  // HKEY_CLASSES_ROOT before anything registered a class
      key = &doc.root;
      for (const auto& part : base.path) key = &key->add_subkey(part);
      changed = true;
    }
    for (const auto& part : parts) {
      Key* sub = key->find_subkey(part);
      if (!sub) {
        if (!create) return ERROR_FILE_NOT_FOUND;
        sub = &key->add_subkey(part);
        // The parent's time is touched because its list of subkeys changed; the new key gets none
        // here.
        key->touch();
        changed = created = true;
      }
      key = sub;
    }
    return ERROR_SUCCESS;
  }));
  if (status != ERROR_SUCCESS) return status;
  OpenKey opened{true, base.hive, base.path, map_access(sam), false};
  opened.path.insert(opened.path.end(), parts.begin(), parts.end());
  *result = add_handle(std::move(opened));
  // Created is set when any part had to be made, not only the last. Rebuilding HKEY_CLASSES_ROOT's
  // own path with an empty subkey still reports REG_OPENED_EXISTING_KEY.
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

// Copies data into a caller's buffer with the usual size protocol.
LONG copy_out(const std::vector<uint8_t>& data, LPBYTE out, LPDWORD size) {
  if (out && !size) return ERROR_INVALID_PARAMETER;
  if (!size) return ERROR_SUCCESS;
  auto needed = static_cast<DWORD>(data.size());
  if (out && *size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (out && needed) std::memcpy(out, data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

}  // namespace

// ulOptions is ignored; on failure *phkResult is left as it was.
LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  return done(open_or_create(hKey, lpSubKey, samDesired, phkResult, false, nullptr));
}

LONG WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                            REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                            LPDWORD lpdwDisposition) {
  // A null subkey is refused only when creating; an empty one opens or creates the base itself.
  if (!lpSubKey) return done(ERROR_INVALID_PARAMETER);
  return done(open_or_create(hKey, lpSubKey, samDesired, phkResult, true, lpdwDisposition));
}

LONG WINAPI RegCloseKey(HKEY hKey) {
  auto value = reinterpret_cast<uintptr_t>(hKey);
  // These are the predefined root values; closing one always succeeds and changes nothing.
  if (value >= 0x80000000u && value <= 0x80000006u) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> guard(handle_lock);
  // Removing the entry makes a second close of the same value fail with ERROR_INVALID_HANDLE.
  if (handles.erase(value) == 0) return done(ERROR_INVALID_HANDLE);
  return ERROR_SUCCESS;
}

LONG WINAPI RegFlushKey(HKEY hKey) {
  // Every change is already on disk when the call that made it returns.
  OpenKey k;
  // Only the handle is checked; there is nothing to flush.
  if (!resolve(hKey, k)) return done(ERROR_INVALID_HANDLE);
  return ERROR_SUCCESS;
}

LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                             LPDWORD lpcbData) {
  OpenKey k;
  if (!resolve(hKey, k)) return done(ERROR_INVALID_HANDLE);
  if (lpReserved) return done(ERROR_INVALID_PARAMETER);
  if (lpData && !lpcbData) return done(ERROR_INVALID_PARAMETER);
  if (!(k.access & KEY_QUERY_VALUE)) return done(ERROR_ACCESS_DENIED);
  // A null name looks up the value with the empty name.
  std::u16string name = widen(lpValueName ? lpValueName : "");
  Value found;
  LONG status = on_key(k, false, [&](Key& key, bool&) -> LONG {
    Value* v = key.find_value(name);
    if (!v) return ERROR_FILE_NOT_FOUND;
    found = *v;
    return ERROR_SUCCESS;
  });
  if (status != ERROR_SUCCESS) return done(status);
  // Converted outside the registry lock: the conversion may itself read the code page.
  if (lpType) *lpType = found.type;
  return done(copy_out(data_to_ansi(found), lpData, lpcbData));
}

// For string types the caller's bytes are widened as they are, including any terminator counted in
// cbData, and stored as UTF-16 with no terminator added. For example, "abc\0" with cbData 4 is
// stored as 61 00 62 00 63 00 00 00.
LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                           DWORD cbData) {
  OpenKey k;
  if (!resolve(hKey, k)) return done(ERROR_INVALID_HANDLE);
  // A null pointer with a nonzero size fails before the hive is touched; a null pointer with size
  // 0 stores empty data.
  if (!lpData && cbData) return done(ERROR_NOACCESS);
  if (!(k.access & KEY_SET_VALUE)) return done(ERROR_ACCESS_DENIED);
  std::u16string name = widen(lpValueName ? lpValueName : "");
  // Names are limited to 16383 UTF-16 units after widening.
  if (name.size() > 16383) return done(ERROR_INVALID_PARAMETER);
  std::vector<uint8_t> data;
  if (string_type(dwType)) {
    std::u16string w = widen(std::string_view(reinterpret_cast<const char*>(lpData), cbData));
    for (char16_t c : w) {
      data.push_back(static_cast<uint8_t>(c & 0xFF));
      data.push_back(static_cast<uint8_t>(c >> 8));
    }
  } else if (cbData) {
    data.assign(lpData, lpData + cbData);
  }
  return done(on_key(k, true, [&](Key& key, bool& changed) -> LONG {
    Value* v = key.find_value(name);
    // A new value goes to the end of the list, so existing values keep their RegEnumValueA
    // indices. Overwriting a value keeps its place.
    if (!v) {
      key.values.push_back(Value{name, dwType, {}});
      v = &key.values.back();
    }
    v->type = dwType;
    v->data = std::move(data);
    key.touch();
    // Set even when the data is unchanged, so each successful call rewrites the hive file.
    changed = true;
    return ERROR_SUCCESS;
  }));
}

LONG WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  OpenKey k;
  if (!resolve(hKey, k)) return done(ERROR_INVALID_HANDLE);
  if (!(k.access & KEY_SET_VALUE)) return done(ERROR_ACCESS_DENIED);
  std::u16string name = widen(lpValueName ? lpValueName : "");
  return done(on_key(k, true, [&](Key& key, bool& changed) -> LONG {
    // Names match by folded form; the first match is erased, and each later value's enumeration
    // index drops by one.
    std::u16string folded = winapi::reg::fold(name);
    for (auto it = key.values.begin(); it != key.values.end(); ++it) {
      if (winapi::reg::fold(it->name) == folded) {
        key.values.erase(it);
        key.touch();
        changed = true;
        return ERROR_SUCCESS;
      }
    }
    return ERROR_FILE_NOT_FOUND;
  }));
}

LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  OpenKey k;
  if (!resolve(hKey, k)) return done(ERROR_INVALID_HANDLE);
  if (!lpSubKey) return done(ERROR_INVALID_PARAMETER);
  std::vector<std::u16string> parts;
  LONG status = parse_subkey(lpSubKey, parts);
  if (status != ERROR_SUCCESS) return done(status);
  std::vector<std::u16string> target = k.path;
  target.insert(target.end(), parts.begin(), parts.end());
  // An empty target means the handle is itself a hive root.
  if (target.empty() || !k.exists) return done(ERROR_ACCESS_DENIED);  // a hive root stays
  OpenKey parent = k;
  parent.path.assign(target.begin(), target.end() - 1);
  // With one part, the parent is the handle's own key, so its absence means that key was deleted.
  // With more parts, a missing intermediate key reports ERROR_FILE_NOT_FOUND instead.
  parent.predefined = k.predefined || parts.size() > 1;  // a missing parent is "not found"
  return done(on_key(parent, true, [&](Key& key, bool& changed) -> LONG {
    auto it = key.subkeys.find(winapi::reg::fold(target.back()));
    if (it == key.subkeys.end()) return ERROR_FILE_NOT_FOUND;
    // Only subkeys block deletion; values inside the key do not.
    if (!it->second->subkeys.empty()) return ERROR_ACCESS_DENIED;  // only leaves, as Windows
    key.subkeys.erase(it);
    key.touch();
    changed = true;
    return ERROR_SUCCESS;
  }));
}

LONG WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                          LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  OpenKey k;
  if (!resolve(hKey, k)) return done(ERROR_INVALID_HANDLE);
  if (!lpName || !lpcchName || lpReserved) return done(ERROR_INVALID_PARAMETER);
  if (!(k.access & KEY_ENUMERATE_SUB_KEYS)) return done(ERROR_ACCESS_DENIED);
  if (!k.exists) return done(ERROR_NO_MORE_ITEMS);
  std::u16string wide_name;
  uint64_t ft = 0;
  LONG status = on_key(k, false, [&](Key& key, bool&) -> LONG {
    // The index walks the subkeys container in its own order; adding or deleting a subkey between
    // calls can shift later indices.
    if (dwIndex >= key.subkeys.size()) return ERROR_NO_MORE_ITEMS;
    auto it = key.subkeys.begin();
    std::advance(it, dwIndex);
    const Key& sub = *it->second;
    wide_name = sub.name;
    // The stored FILETIME is used when present. Otherwise the stamp in seconds becomes 100-ns
    // units from 1601: stamp 1 gives 116444736010000000.
    ft = sub.filetime ? *sub.filetime : static_cast<uint64_t>(sub.stamp) * 10000000 + 116444736000000000ull;
    return ERROR_SUCCESS;
  });
  if (status != ERROR_SUCCESS) return done(status);
  std::string name = narrow(wide_name);
  // The count must leave room for the NUL: a 5-character name needs at least 6. On failure the
  // count is not updated.
  if (name.size() >= *lpcchName) return done(ERROR_MORE_DATA);
  std::memcpy(lpName, name.c_str(), name.size() + 1);
  *lpcchName = static_cast<DWORD>(name.size());
  // Keys have no class here, so a supplied class buffer always gets an empty string.
  if (lpClass && lpcchClass && *lpcchClass) {
    *lpClass = '\0';
    *lpcchClass = 0;
  }
  if (lpftLastWriteTime) {
    lpftLastWriteTime->dwLowDateTime = static_cast<DWORD>(ft);
    lpftLastWriteTime->dwHighDateTime = static_cast<DWORD>(ft >> 32);
  }
  return ERROR_SUCCESS;
}

LONG WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                          LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  OpenKey k;
  if (!resolve(hKey, k)) return done(ERROR_INVALID_HANDLE);
  if (!lpValueName || !lpcchValueName || lpReserved) return done(ERROR_INVALID_PARAMETER);
  if (lpData && !lpcbData) return done(ERROR_INVALID_PARAMETER);
  if (!(k.access & KEY_QUERY_VALUE)) return done(ERROR_ACCESS_DENIED);
  if (!k.exists) return done(ERROR_NO_MORE_ITEMS);
  Value v;
  LONG status = on_key(k, false, [&](Key& key, bool&) -> LONG {
    // The value is copied under the lock, and its name and data are converted after the lock is
    // released.
    if (dwIndex >= key.values.size()) return ERROR_NO_MORE_ITEMS;
    v = key.values[dwIndex];
    return ERROR_SUCCESS;
  });
  if (status != ERROR_SUCCESS) return done(status);
  std::string name = narrow(v.name);
  // Same protocol as RegEnumKeyExA: the name's length plus its NUL must fit in *lpcchValueName.
  if (name.size() >= *lpcchValueName) return done(ERROR_MORE_DATA);
  std::memcpy(lpValueName, name.c_str(), name.size() + 1);
  *lpcchValueName = static_cast<DWORD>(name.size());
  if (lpType) *lpType = v.type;
  return done(copy_out(data_to_ansi(v), lpData, lpcbData));
}
