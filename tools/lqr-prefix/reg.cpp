// lqr-prefix reg query KEY [/v NAME | /s]
//            reg add KEY [/v NAME /t TYPE /d DATA] [/f]
//            reg delete KEY [/v NAME] [/f]
// Output as reg.exe prints it: the key, then "    name    TYPE    data" per value. Without /v,
// delete removes the key with everything below it; nothing asks for confirmation, so /f is
// accepted and changes nothing.
#include <cstdio>
#include <cstring>

#include "commands.h"

namespace lqr_prefix {
namespace {

struct Root {
  const char* long_name;
  const char* short_name;
  HKEY key;
};
const Root kRoots[] = {{"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},
                       {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
                       {"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT}};

struct Type {
  const char* name;
  DWORD type;
};
const Type kTypes[] = {{"REG_NONE", REG_NONE},
                       {"REG_SZ", REG_SZ},
                       {"REG_EXPAND_SZ", REG_EXPAND_SZ},
                       {"REG_BINARY", REG_BINARY},
                       {"REG_DWORD", REG_DWORD},
                       {"REG_DWORD_BIG_ENDIAN", 5},
                       {"REG_LINK", 6},
                       {"REG_MULTI_SZ", REG_MULTI_SZ},
                       {"REG_RESOURCE_LIST", 8},
                       {"REG_FULL_RESOURCE_DESCRIPTOR", 9},
                       {"REG_RESOURCE_REQUIREMENTS_LIST", 10},
                       {"REG_QWORD", 11}};
// The types reg add writes.
bool writable(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_BINARY || type == REG_DWORD || type == REG_MULTI_SZ;
}

bool equal_ignoring_case(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// "HKCU\Software\x" -> root, "Software\x" (ANSI), and the display form "HKEY_CURRENT_USER\Software\x".
bool split_key(const std::string& text, const Root*& root, std::string& subkey) {
  size_t slash = text.find('\\');
  std::string head = text.substr(0, slash);
  for (const auto& r : kRoots) {
    if (equal_ignoring_case(head, r.long_name) || equal_ignoring_case(head, r.short_name)) {
      root = &r;
      subkey = slash == std::string::npos ? std::string() : to_ansi(text.substr(slash + 1));
      return true;
    }
  }
  return false;
}

std::string type_name(DWORD type) {
  for (const auto& t : kTypes)
    if (t.type == type) return t.name;
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(type));
  return buf;
}

std::string format_data(DWORD type, const std::vector<BYTE>& data) {
  char buf[32];
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    std::string s(data.begin(), data.end());
    return to_utf8(s.substr(0, s.find('\0')));
  }
  if (type == REG_MULTI_SZ) {
    std::string s(data.begin(), data.end()), out;
    while (!s.empty() && s.back() == '\0') s.pop_back();
    for (size_t start = 0; start <= s.size();) {
      size_t end = s.find('\0', start);
      if (end == std::string::npos) end = s.size();
      if (start) out += "\\0";
      out += to_utf8(s.substr(start, end - start));
      start = end + 1;
    }
    return out;
  }
  if (type == REG_DWORD && data.size() == 4) {
    uint32_t v = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<uint32_t>(data[3]) << 24);
    std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(v));
    return buf;
  }
  if (type == 11 && data.size() == 8) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | data[i];
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
    return buf;
  }
  std::string out;
  for (BYTE b : data) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    out += buf;
  }
  return out;
}

void print_value(const std::string& name, DWORD type, const std::vector<BYTE>& data) {
  std::printf("    %s    %s    %s\n", name.empty() ? "(Default)" : to_utf8(name).c_str(), type_name(type).c_str(),
              format_data(type, data).c_str());
}

// Reads a value whatever its size.
LONG query(HKEY key, const std::string& name, DWORD& type, std::vector<BYTE>& data) {
  DWORD size = 0;
  LONG status = RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size);
  if (status != ERROR_SUCCESS) return status;
  data.resize(size);
  status = RegQueryValueExA(key, name.c_str(), nullptr, &type, data.data(), &size);
  data.resize(size);
  return status;
}

// Parses "/v NAME /t TYPE /d DATA /ve /s /f" from args[from].
struct Options {
  bool has_value = false;
  bool subtree = false;
  std::string name;  // UTF-8
  std::string type = "REG_SZ";
  std::string data;  // UTF-8
  bool has_type = false, has_data = false;
};

// Empty when the options parse, else what was wrong.
std::string parse_options(const Args& args, size_t from, Options& o) {
  for (size_t i = from; i < args.size(); ++i) {
    std::string opt = args[i];
    if (equal_ignoring_case(opt, "/ve")) {
      o.has_value = true;
      o.name.clear();
      continue;
    }
    if (equal_ignoring_case(opt, "/s")) {
      o.subtree = true;
      continue;
    }
    if (equal_ignoring_case(opt, "/f")) continue;  // no prompts to suppress
    bool takes_value = equal_ignoring_case(opt, "/v") || equal_ignoring_case(opt, "/t") || equal_ignoring_case(opt, "/d");
    if (!takes_value) return "unknown option '" + opt + "'";
    if (i + 1 >= args.size()) return opt + " needs a value";
    if (equal_ignoring_case(opt, "/v")) {
      o.has_value = true;
      o.name = args[++i];
    } else if (equal_ignoring_case(opt, "/t")) {
      o.type = args[++i];
      o.has_type = true;
    } else {
      o.data = args[++i];
      o.has_data = true;
    }
  }
  return {};
}

bool encode_data(const std::string& type_text, const std::string& text, DWORD& type, std::vector<BYTE>& data) {
  const Type* found = nullptr;
  for (const auto& t : kTypes)
    if (equal_ignoring_case(type_text, t.name) && writable(t.type)) found = &t;
  if (!found) return false;
  type = found->type;
  data.clear();
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    std::string s = to_ansi(text);
    data.assign(s.begin(), s.end());
    data.push_back(0);
  } else if (type == REG_MULTI_SZ) {
    // Items separated by a literal "\0", as reg.exe takes them.
    std::string s = to_ansi(text), item;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s.compare(i, 2, "\\0") == 0) {
        data.insert(data.end(), item.begin(), item.end());
        data.push_back(0);
        item.clear();
        ++i;
      } else {
        item += s[i];
      }
    }
    if (!item.empty()) {
      data.insert(data.end(), item.begin(), item.end());
      data.push_back(0);
    }
    data.push_back(0);
  } else if (type == REG_DWORD) {
    std::string t = text.empty() ? "0" : text;
    bool hex = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
    std::string digits = hex ? t.substr(2) : t;
    if (digits.empty() || digits.size() > (hex ? 8u : 10u) ||
        digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
      return false;
    unsigned long long v = std::stoull(digits, nullptr, hex ? 16 : 10);
    if (v > 0xFFFFFFFFull) return false;
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<BYTE>(v >> (8 * i)));
  } else {  // REG_BINARY: hex digits, two per byte
    if (text.size() % 2 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    for (size_t i = 0; i < text.size(); i += 2) data.push_back(static_cast<BYTE>(std::stoul(text.substr(i, 2), nullptr, 16)));
  }
  return true;
}

// The names of a key's subkeys, in the registry's order.
std::vector<std::string> subkey_names(HKEY key) {
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD name_size = sizeof name;
    if (RegEnumKeyExA(key, i, name, &name_size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, name_size);
  }
  return names;
}

// Prints a key and its values; then its subkeys' names, or with subtree each subkey in full.
LONG print_key(HKEY key, const std::string& shown, bool subtree) {
  std::printf("\n%s\n", shown.c_str());
  for (DWORD i = 0;; ++i) {
    char name[16384];
    DWORD name_size = sizeof name, type = 0, size = 0;
    LONG status = RegEnumValueA(key, i, name, &name_size, nullptr, &type, nullptr, &size);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) return status;
    std::vector<BYTE> data;
    query(key, name, type, data);
    print_value(name, type, data);
  }
  if (!subtree) std::printf("\n");
  for (const std::string& name : subkey_names(key)) {
    std::string child = shown + "\\" + to_utf8(name);
    if (!subtree) {
      std::printf("%s\n", child.c_str());
      continue;
    }
    HKEY sub;
    LONG status = RegOpenKeyExA(key, name.c_str(), 0, KEY_READ, &sub);
    if (status != ERROR_SUCCESS) return status;
    status = print_key(sub, child, true);
    RegCloseKey(sub);
    if (status != ERROR_SUCCESS) return status;
  }
  return ERROR_SUCCESS;
}

int run_query(const Root& root, const std::string& subkey, const std::string& shown, const Options& o) {
  HKEY key;
  LONG status = RegOpenKeyExA(root.key, subkey.c_str(), 0, KEY_READ, &key);
  if (status != ERROR_SUCCESS) return fail(static_cast<DWORD>(status));
  if (o.has_value) {
    DWORD type;
    std::vector<BYTE> data;
    status = query(key, to_ansi(o.name), type, data);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return fail(static_cast<DWORD>(status));
    std::printf("\n%s\n", shown.c_str());
    print_value(to_ansi(o.name), type, data);
    std::printf("\n");
    return 0;
  }
  status = print_key(key, shown, o.subtree);
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? 0 : fail(static_cast<DWORD>(status));
}

int run_add(const Root& root, const std::string& subkey, const Options& o) {
  DWORD type = REG_SZ;
  std::vector<BYTE> data;
  if (o.subtree) return usage_error("reg add: /s is for query");
  if ((o.has_type || o.has_data) && !o.has_value) return usage_error("reg add: /t and /d need /v NAME or /ve");
  if (o.has_value && !encode_data(o.type, o.data, type, data))
    return usage_error("reg add: '" + o.data + "' is not data of type " + o.type);
  HKEY key;
  LONG status = RegCreateKeyExA(root.key, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return fail(static_cast<DWORD>(status));
  if (o.has_value)
    status = RegSetValueExA(key, to_ansi(o.name).c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? 0 : fail(static_cast<DWORD>(status));
}

// Deletes a key's subkeys depth first, then the key itself (a key with subkeys cannot go at once).
LONG delete_tree(HKEY parent, const std::string& name) {
  HKEY key;
  LONG status = RegOpenKeyExA(parent, name.c_str(), 0, KEY_ALL_ACCESS, &key);
  if (status != ERROR_SUCCESS) return status;
  for (const std::string& child : subkey_names(key)) {
    status = delete_tree(key, child);
    if (status != ERROR_SUCCESS) break;
  }
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? RegDeleteKeyA(parent, name.c_str()) : status;
}

int run_delete(const Root& root, const std::string& subkey, const Options& o) {
  if (o.has_type || o.has_data || o.subtree) return usage_error("reg delete takes KEY [/v NAME | /ve] [/f]");
  if (!o.has_value) {
    if (subkey.empty()) return usage_error("reg delete: a root key cannot be deleted");
    LONG status = delete_tree(root.key, subkey);
    return status == ERROR_SUCCESS ? 0 : fail(static_cast<DWORD>(status));
  }
  HKEY key;
  LONG status = RegOpenKeyExA(root.key, subkey.c_str(), 0, KEY_ALL_ACCESS, &key);
  if (status != ERROR_SUCCESS) return fail(static_cast<DWORD>(status));
  status = RegDeleteValueA(key, to_ansi(o.name).c_str());
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? 0 : fail(static_cast<DWORD>(status));
}

int run_reg(const Args& args) {
  if (args.empty()) return usage_error("reg needs query, add or delete");
  if (args[0] != "query" && args[0] != "add" && args[0] != "delete")
    return usage_error("reg: unknown action '" + args[0] + "'");
  if (args.size() < 2) return usage_error("reg " + args[0] + " needs a KEY");
  const Root* root = nullptr;
  std::string subkey;
  if (!split_key(args[1], root, subkey)) return fail(ERROR_BADKEY);
  Options o;
  std::string wrong = parse_options(args, 2, o);
  if (!wrong.empty()) return usage_error("reg " + args[0] + ": " + wrong);
  std::string shown = root->long_name;
  size_t slash = args[1].find('\\');
  if (slash != std::string::npos && slash + 1 < args[1].size()) shown += args[1].substr(slash);
  if (args[0] == "query") {
    if (o.has_type || o.has_data || (o.subtree && o.has_value)) return usage_error("reg query takes KEY [/v NAME | /ve | /s]");
    return run_query(*root, subkey, shown, o);
  }
  if (args[0] == "add") return run_add(*root, subkey, o);
  return run_delete(*root, subkey, o);
}

const bool added = add_command({"reg", run_reg,
                                "reg query KEY [/v NAME|/s] | reg add KEY [/v NAME /t TYPE /d DATA] | "
                                "reg delete KEY [/v NAME]"});

}  // namespace
}  // namespace lqr_prefix
