// The registry's hive files (system.reg, user.reg) in Wine's text format, held in memory.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "windef.h"

namespace winapi::reg {

// Simple upper-casing of UTF-16 text: the key under which names compare case-insensitively.
std::u16string fold(std::u16string_view name);

// The latest key stamp: its FILETIME (100 ns since 1601) still fits in 64 bits.
constexpr int64_t kMaxStamp = 1833029933770;

struct Value {
  std::u16string name;  // empty: the key's default value
  DWORD type = 0;
  std::vector<uint8_t> data;  // as Windows stores it: strings in UTF-16LE
};

struct Key {
  std::u16string name;
  std::vector<Value> values;  // in file order; names unique ignoring case
  std::map<std::u16string, std::unique_ptr<Key>> subkeys;  // by folded name, so sorted
  int64_t stamp = 0;                 // seconds since 1970 on the "[key]" line, 0..kMaxStamp
  std::optional<uint64_t> filetime;  // the "#time=" line
  std::vector<std::string> extra;    // other "#" lines of the key, kept verbatim

  Value* find_value(std::u16string_view value_name);
  Key* find_subkey(std::u16string_view key_name);
  Key& add_subkey(std::u16string_view key_name);  // existing one if present
  void touch();                                   // records a change now
};

struct Document {
  std::vector<std::string> header;  // lines after the "WINE REGISTRY" line, before the first key
  Key root;
};

// Parses Wine's text registry format. On failure returns false with the 1-based line number.
bool parse(std::string_view text, Document& doc, size_t& bad_line);
std::string serialize(const Document& doc);
Document new_document(bool machine);

// Escaping as used for names and strings in the file (quote: the character to escape besides '\').
std::string escape(std::u16string_view text, std::u16string_view specials);

enum class Hive { machine, user };

// Unix path of a hive file inside the prefix.
std::string hive_path(Hive hive);

// Runs fn on the hive under the registry lock, loading the file when it changed on disk.
// fn returns a Windows error code and sets changed when it modified the document; the hive is
// then written back atomically. may_write also locks out writers in other processes from load to
// write-back, so that no change is lost. A file that cannot be parsed gives ERROR_BADDB and is
// never written.
DWORD with_hive(Hive hive, bool may_write, const std::function<DWORD(Document&, bool& changed)>& fn);

// Key path below a hive root, components separated by '\'.
std::vector<std::u16string> split_path(std::u16string_view path);
Key* find_key(Key& root, const std::vector<std::u16string>& path);

std::vector<uint8_t> string_data(std::u16string_view text);  // UTF-16LE with terminating NUL
// A REG_SZ value as text (up to the first NUL); nullopt when missing or not a string.
std::optional<std::u16string> read_string(Hive hive, std::u16string_view key, std::u16string_view name);
// Sets a REG_SZ value, creating keys; with only_if_missing an existing value is kept.
DWORD write_strings(Hive hive, std::u16string_view key,
                    const std::vector<std::pair<std::u16string, std::u16string>>& values, bool only_if_missing);

// Hive text <-> UTF-16. A byte that is not UTF-8 keeps its value (hives may be edited by hand).
std::u16string from_utf8(std::string_view utf8);
std::string to_utf8(std::u16string_view wide);

}  // namespace winapi::reg
