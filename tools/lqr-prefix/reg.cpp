// lqr-prefix reg query KEY [/v NAME | /ve | /s]
//            reg add KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] [/f]
//            reg delete KEY [/v NAME | /ve | /va] [/f]
// Output as reg.exe prints it: the key, then "    name    TYPE    data" per value. As with reg.exe,
// /t or /d without /v sets the default value, and /va deletes every value but keeps the subkeys.
// Without /v, /ve or /va, delete removes the key with everything below it; nothing asks for
// confirmation, so /f is accepted and changes nothing.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands.h"

namespace lqr_prefix {
namespace {

// A root key as typed: either name is accepted with case ignored, and output always shows the long
// name.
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
// Names used by type_name and by reg add's /t; types without a macro here are given by number, 11
// being REG_QWORD.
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
// The types reg add writes, as reg.exe does.
bool writable(DWORD type) {
  // Seven of the twelve types. kWritableTypes below must list the same ones, because it is the
  // text a refused /t shows.
  return type == REG_NONE || type == REG_SZ || type == REG_EXPAND_SZ || type == REG_BINARY || type == REG_DWORD ||
         type == REG_MULTI_SZ || type == 11;
}
const char kWritableTypes[] = "REG_SZ, REG_MULTI_SZ, REG_EXPAND_SZ, REG_DWORD, REG_QWORD, REG_BINARY or REG_NONE";

bool equal_ignoring_case(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// "HKCU\Software\x" -> root, "Software\x" (ANSI), and the display form "HKEY_CURRENT_USER\Software\x".
bool split_key(const std::string& text, const Root*& root, std::string& subkey) {
  // The root is the text before the first backslash, so "hkcu" and "HKCU\" both give an empty
  // subkey, the root itself. "HKCU\Software\x" gives "Software\x" converted to ANSI, and an
  // unknown root returns false.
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
  // Text ends at the first NUL; data without one is taken whole.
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
  // Little-endian: bytes 01 00 00 00 print 0x1. A DWORD of any other size falls through to the hex
  // dump.
  if (type == REG_DWORD && data.size() == 4) {
    uint32_t v = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<uint32_t>(data[3]) << 24);
    std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(v));
    return buf;
  }
  if (type == 11 && data.size() == 8) {
    uint64_t v = 0;
    // Built from the last byte down, so the first byte is the lowest.
    for (int i = 7; i >= 0; --i) v = (v << 8) | data[i];
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
    return buf;
  }
  // Anything else prints as two upper-case hex digits per byte with no separator, so bytes 0A FF
  // print "0AFF".
  std::string out;
  for (BYTE b : data) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    out += buf;
  }
  return out;
}

void print_value(const std::string& name, DWORD type, const std::vector<BYTE>& data) {
  // name is ANSI, as read from the registry; an empty name is the key's default value.
  std::printf("    %s    %s    %s\n", name.empty() ? "(Default)" : to_utf8(name).c_str(), type_name(type).c_str(),
              format_data(type, data).c_str());
}

// Reads a value whatever its size.
LONG query(HKEY key, const std::string& name, DWORD& type, std::vector<BYTE>& data) {
  // The first call asks only for the size and the second reads into a buffer of that size. The
  // second call's status is returned, and data is cut to the size that call reports.
  DWORD size = 0;
  LONG status = RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size);
  if (status != ERROR_SUCCESS) return status;
  data.resize(size);
  status = RegQueryValueExA(key, name.c_str(), nullptr, &type, data.data(), &size);
  data.resize(size);
  return status;
}

// Parses "/v NAME /t TYPE /d DATA /ve /va /s /f" from args[from]; with add, /s takes the
// separator of REG_MULTI_SZ items, as reg.exe's does.
struct Options {
  bool has_value = false;
  bool subtree = false;
  bool all_values = false;
  std::string name;  // UTF-8
  std::string type = "REG_SZ";
  std::string data;  // UTF-8
  // Two characters, a backslash and a zero: reg.exe's literal item separator, not a NUL.
  std::string separator = "\\0";
  // These record what was given, because type and separator have defaults that cannot tell.
  bool has_type = false, has_data = false, has_separator = false;
};

// Empty when the options parse, else what was wrong.
std::string parse_options(const Args& args, size_t from, bool adding, Options& o) {
  for (size_t i = from; i < args.size(); ++i) {
    std::string opt = args[i];
    // /ve and /v both set the name, so whichever comes later wins.
    if (equal_ignoring_case(opt, "/ve")) {
      o.has_value = true;
      o.name.clear();
      continue;
    }
    if (equal_ignoring_case(opt, "/va")) {
      o.all_values = true;
      continue;
    }
    // For add, /s falls through to the value-taking branch and reads a separator instead.
    if (equal_ignoring_case(opt, "/s") && !adding) {
      o.subtree = true;
      continue;
    }
    if (equal_ignoring_case(opt, "/f")) continue;  // no prompts to suppress
    bool takes_value = equal_ignoring_case(opt, "/v") || equal_ignoring_case(opt, "/t") ||
                       equal_ignoring_case(opt, "/d") || equal_ignoring_case(opt, "/s");
    if (!takes_value) return "unknown option '" + opt + "'";
    // An option that takes a value cannot stand last.
    if (i + 1 >= args.size()) return opt + " needs a value";
    if (equal_ignoring_case(opt, "/v")) {
      o.has_value = true;
      o.name = args[++i];
    } else if (equal_ignoring_case(opt, "/t")) {
      o.type = args[++i];
      o.has_type = true;
    } else if (equal_ignoring_case(opt, "/s")) {
      o.separator = args[++i];
      o.has_separator = true;
      // Only an explicit separator is held to one character; the default has two.
      if (o.separator.size() != 1) return "/s takes one character, not '" + o.separator + "'";
    } else {
      o.data = args[++i];
      o.has_data = true;
    }
  }
  return {};
}

const Type* writable_type(const std::string& type_text) {
  for (const auto& t : kTypes)
    if (equal_ignoring_case(type_text, t.name) && writable(t.type)) return &t;
  return nullptr;
}

// A number as reg.exe takes it: decimal, or hex after "0x"; false when it is not one or exceeds max.
bool parse_number(const std::string& text, unsigned long long max, unsigned long long& value) {
  // Empty text counts as 0, so /t REG_DWORD without /d writes zero.
  std::string t = text.empty() ? "0" : text;
  // "0x" alone is too short to be hex, and it then fails the decimal check.
  bool hex = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
  std::string digits = hex ? t.substr(2) : t;
  // Sixteen hex or twenty decimal digits are the most a 64-bit value can need; a 20-digit value
  // above 2^64-1 is caught through strtoull's ERANGE.
  if (digits.empty() || digits.size() > (hex ? 16u : 20u) ||
      digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
    return false;
  errno = 0;
  value = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
  // max bounds the type: with 0xFFFFFFFF for REG_DWORD, 4294967296 is refused.
  return errno != ERANGE && value <= max;
}

// Turns the /d text into the bytes of the value; returns false when the text is not data of that
// type, and the caller makes that a usage error.
bool encode_data(const Type& found, const std::string& text, const std::string& separator, DWORD& type,
                 std::vector<BYTE>& data) {
  type = found.type;
  data.clear();
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    std::string s = to_ansi(text);
    data.assign(s.begin(), s.end());
    // The terminating NUL is counted in the stored size.
    data.push_back(0);
  } else if (type == REG_MULTI_SZ) {
    // Items separated by a literal "\0", or the character given with /s, as reg.exe takes them.
    std::string s = to_ansi(text), item;
    for (size_t i = 0; i < s.size(); ++i) {
      // With the default separator, "a\0b" becomes a 0 b 0, then the list's closing 0; the index
      // skips the rest of a matched separator. Two separators in a row store an empty item as a
      // single 0.
      if (s.compare(i, separator.size(), separator) == 0) {
        data.insert(data.end(), item.begin(), item.end());
        data.push_back(0);
        item.clear();
        i += separator.size() - 1;
      } else {
        item += s[i];
      }
    }
    if (!item.empty()) {
      data.insert(data.end(), item.begin(), item.end());
      data.push_back(0);
    }
    // Closes the list; empty text stores only this 0.
    data.push_back(0);
  } else if (type == REG_DWORD || type == 11) {
    const int bytes = type == REG_DWORD ? 4 : 8;
    unsigned long long v = 0;
    if (!parse_number(text, type == REG_DWORD ? 0xFFFFFFFFull : ~0ull, v)) return false;
    // Low byte first, as these types are stored.
    for (int i = 0; i < bytes; ++i) data.push_back(static_cast<BYTE>(v >> (8 * i)));
  } else {  // REG_BINARY and REG_NONE: hex digits, two per byte
    // Two hex digits per byte, so an odd length is refused and empty text stores no bytes; "0aff"
    // gives 0A FF.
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
    // 16384 bytes fit the longest value name the registry allows.
    char name[16384];
    DWORD name_size = sizeof name, type = 0, size = 0;
    // name_size is reset on every pass because the call overwrites it with the length it found.
    LONG status = RegEnumValueA(key, i, name, &name_size, nullptr, &type, nullptr, &size);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) return status;
    std::vector<BYTE> data;
    // query's status is not checked here; the value prints with whatever query left in data.
    query(key, name, type, data);
    print_value(name, type, data);
  }
  // Without /s, the values end with a blank line and each subkey is listed by its full name. With
  // /s, each subkey is printed in full and starts with its own blank line.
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
    // The first error anywhere below stops the walk and is returned.
    status = print_key(sub, child, true);
    RegCloseKey(sub);
    if (status != ERROR_SUCCESS) return status;
  }
  return ERROR_SUCCESS;
}

// With /v or /ve, only that value is printed under the key's name; otherwise the whole key is
// printed through print_key.
int run_query(const Root& root, const std::string& subkey, const std::string& shown, const Options& o) {
  HKEY key;
  LONG status = RegOpenKeyExA(root.key, subkey.c_str(), 0, KEY_READ, &key);
  if (status != ERROR_SUCCESS) return fail(static_cast<DWORD>(status));
  if (o.has_value) {
    DWORD type;
    std::vector<BYTE> data;
    // Options keep UTF-8, so the name is converted to ANSI for the A function.
    status = query(key, to_ansi(o.name), type, data);
    RegCloseKey(key);
    // Every key has a default value to reg.exe: an unset one is shown as such, not as an error.
    const bool unset_default = o.name.empty() && status == ERROR_FILE_NOT_FOUND;
    if (status != ERROR_SUCCESS && !unset_default) return fail(static_cast<DWORD>(status));
    std::printf("\n%s\n", shown.c_str());
    if (unset_default)
      std::printf("    (Default)    REG_SZ    (value not set)\n");
    else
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
  if (o.all_values) return usage_error("reg add: /va is for delete");
  // /s is allowed only together with a REG_MULTI_SZ /t, compared without case.
  if (o.has_separator && !equal_ignoring_case(o.type, "REG_MULTI_SZ")) return usage_error("reg add: /s is for REG_MULTI_SZ");
  // /t or /d without /v sets the default value, as with reg.exe.
  const bool sets_value = o.has_value || o.has_type || o.has_data;
  const Type* found = writable_type(o.type);
  if (sets_value && !found) return usage_error("reg add: /t takes " + std::string(kWritableTypes) + ", not '" + o.type + "'");
  if (sets_value && !encode_data(*found, o.data, o.separator, type, data))
    return usage_error("reg add: '" + o.data + "' is not data of type " + found->name);
  HKEY key;
  // Creates the key if it is missing or opens it if present. With none of /v, /ve, /t or /d this
  // is all add does, and status keeps the create's success.
  LONG status = RegCreateKeyExA(root.key, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return fail(static_cast<DWORD>(status));
  if (sets_value)
    status = RegSetValueExA(key, to_ansi(o.name).c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? 0 : fail(static_cast<DWORD>(status));
}

// Deletes a key's subkeys depth first, then the key itself (a key with subkeys cannot go at once).
LONG delete_tree(HKEY parent, const std::string& name) {
  // The children are listed before any is deleted, because deleting would shift the enumeration
  // indexes. The first failure stops the walk and leaves the key and whatever remains under it.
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

// Deletes every value of the key, its subkeys kept.
LONG delete_values(HKEY key) {
  // Index 0 every time: each deletion moves the next value to the front, until enumeration reports
  // no more items.
  for (;;) {
    char name[16384];
    DWORD name_size = sizeof name;
    LONG status = RegEnumValueA(key, 0, name, &name_size, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (status == ERROR_SUCCESS) status = RegDeleteValueA(key, name);
    if (status != ERROR_SUCCESS) return status;
  }
}

int run_delete(const Root& root, const std::string& subkey, const Options& o) {
  // /t, /d and /s do not apply to delete, and /va names no single value.
  if (o.has_type || o.has_data || o.subtree || (o.all_values && o.has_value))
    return usage_error("reg delete takes KEY [/v NAME | /ve | /va] [/f]");
  if (o.all_values) {
    HKEY key;
    LONG status = RegOpenKeyExA(root.key, subkey.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (status != ERROR_SUCCESS) return fail(static_cast<DWORD>(status));
    status = delete_values(key);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? 0 : fail(static_cast<DWORD>(status));
  }
  if (!o.has_value) {
    // An empty subkey here means the root itself, from "HKCU" or "HKCU\".
    if (subkey.empty()) return usage_error("reg delete: a root key cannot be deleted");
    LONG status = delete_tree(root.key, subkey);
    return status == ERROR_SUCCESS ? 0 : fail(static_cast<DWORD>(status));
  }
  HKEY key;
  LONG status = RegOpenKeyExA(root.key, subkey.c_str(), 0, KEY_ALL_ACCESS, &key);
  if (status != ERROR_SUCCESS) return fail(static_cast<DWORD>(status));
  // An empty name, from /ve, removes the key's default value.
  status = RegDeleteValueA(key, to_ansi(o.name).c_str());
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? 0 : fail(static_cast<DWORD>(status));
}

// Checks the action, then the key, then the options, builds the display name and hands off. Each
// failed check prints a usage line, except an unknown root, which prints the system's message for
// ERROR_BADKEY.
int run_reg(const Args& args) {
  if (args.empty()) return usage_error("reg needs query, add or delete");
  if (args[0] != "query" && args[0] != "add" && args[0] != "delete")
    return usage_error("reg: unknown action '" + args[0] + "'");
  if (args.size() < 2) return usage_error("reg " + args[0] + " needs a KEY");
  const Root* root = nullptr;
  std::string subkey;
  if (!split_key(args[1], root, subkey)) return fail(ERROR_BADKEY);
  Options o;
  std::string wrong = parse_options(args, 2, args[0] == "add", o);
  if (!wrong.empty()) return usage_error("reg " + args[0] + ": " + wrong);
  // The display name is the long root name plus the rest of the key as typed, so "hkcu\Software"
  // shows as "HKEY_CURRENT_USER\Software" and a bare "HKCU\" as "HKEY_CURRENT_USER".
  std::string shown = root->long_name;
  size_t slash = args[1].find('\\');
  if (slash != std::string::npos && slash + 1 < args[1].size()) shown += args[1].substr(slash);
  if (args[0] == "query") {
    if (o.has_type || o.has_data || o.all_values || (o.subtree && o.has_value))
      return usage_error("reg query takes KEY [/v NAME | /ve | /s]");
    return run_query(*root, subkey, shown, o);
  }
  if (args[0] == "add") return run_add(*root, subkey, o);
  return run_delete(*root, subkey, o);
}

const bool added = add_command({"reg", run_reg,
                                "reg query KEY [/v NAME|/ve|/s] | reg add KEY [/v NAME|/ve] [/t TYPE] [/s SEP] [/d DATA] | "
                                "reg delete KEY [/v NAME|/ve|/va]"});

}  // namespace
}  // namespace lqr_prefix
