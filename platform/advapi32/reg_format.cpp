// Wine's text registry format: "WINE REGISTRY Version 2", then blocks of
//   [Key\\Path] <seconds since 1970>
//   #time=<FILETIME in hex>
//   "name"="string" | @=... | dword:xxxxxxxx | hex:aa,bb | hex(n):... | str(n):"..."
// Non-ASCII characters are written as \x escapes, so the file itself stays ASCII.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "registry.h"

namespace winapi::reg {

// A linear search on case-folded names; the first match wins.
Value* Key::find_value(std::u16string_view value_name) {
  std::u16string folded = fold(value_name);
  for (auto& v : values)
    if (fold(v.name) == folded) return &v;
  return nullptr;
}

Key* Key::find_subkey(std::u16string_view key_name) {
  // Subkeys are keyed by the folded name, so lookup ignores case while each key keeps the spelling
  // it was created with.
  auto it = subkeys.find(fold(key_name));
  return it == subkeys.end() ? nullptr : it->second.get();
}

Key& Key::add_subkey(std::u16string_view key_name) {
  // operator[] creates an empty slot when the name is new; only then are the name and current time
  // set, so an existing key comes back unchanged.
  auto& slot = subkeys[fold(key_name)];
  if (!slot) {
    slot = std::make_unique<Key>();
    slot->name = std::u16string(key_name);
    slot->touch();
  }
  return *slot;
}

void Key::touch() {
  using namespace std::chrono;
  auto since_epoch = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  // Whole seconds since 1970, clamped to 0..kMaxStamp.
  stamp = std::clamp<int64_t>(since_epoch / 1000000000, 0, kMaxStamp);
  // FILETIME counts 100 ns from 1601; 11644473600 s separate the two epochs.
  filetime = static_cast<uint64_t>(since_epoch / 100) + 116444736000000000ull;
}

Key* find_key(Key& root, const std::vector<std::u16string>& path) {
  // An empty path returns root; a missing component returns nullptr and nothing is created.
  Key* key = &root;
  for (const auto& part : path) {
    key = key->find_subkey(part);
    if (!key) return nullptr;
  }
  return key;
}

namespace {

bool is_hex(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
int hex_value(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return c - u'A' + 10;
}

// Reads an escaped string from s[pos] up to the unescaped terminator; pos ends after it.
bool unescape(std::u16string_view s, size_t& pos, char16_t terminator, std::u16string& out) {
  // False when the terminator never comes or a backslash ends the input.
  out.clear();
  while (pos < s.size()) {
    char16_t c = s[pos++];
    if (c == terminator) return true;
    if (c != u'\\') {
      out.push_back(c);
      continue;
    }
    if (pos >= s.size()) return false;
    c = s[pos++];
    switch (c) {
      case u'a': out.push_back(7); break;
      case u'b': out.push_back(8); break;
      case u'e': out.push_back(27); break;
      case u'f': out.push_back(12); break;
      case u'n': out.push_back(10); break;
      case u'r': out.push_back(13); break;
      case u't': out.push_back(9); break;
      case u'v': out.push_back(11); break;
      case u'x': {
        unsigned v = 0;
        int n = 0;
        while (n < 4 && pos < s.size() && is_hex(s[pos])) v = v * 16 + hex_value(s[pos++]), ++n;
        out.push_back(n ? static_cast<char16_t>(v) : u'x');
        break;
      }
      default:
        if (c >= u'0' && c <= u'7') {
          unsigned v = c - u'0';
          // At most three octal digits counting the first: "\101" gives 65.
          for (int n = 1; n < 3 && pos < s.size() && s[pos] >= u'0' && s[pos] <= u'7'; ++n) v = v * 8 + (s[pos++] - u'0');
          out.push_back(static_cast<char16_t>(v));
        } else {
          // Any other escaped character stands for itself: "\\" gives '\', "\"" gives '"'.
          out.push_back(c);
        }
    }
  }
  return false;
}

bool starts_with(std::u16string_view s, std::u16string_view p) { return s.substr(0, p.size()) == p; }

bool only_blanks(std::u16string_view s) {
  return std::all_of(s.begin(), s.end(), [](char16_t c) { return c == u' ' || c == u'\t'; });
}

bool parse_hex_number(std::u16string_view s, size_t& pos, uint64_t& v, size_t max_digits) {
  size_t start = pos;
  v = 0;
  while (pos < s.size() && is_hex(s[pos]) && pos - start < max_digits) v = v * 16 + hex_value(s[pos++]);
  return pos > start;
}

// Parses the data part after '=' of a value line.
bool parse_data(std::u16string_view s, Value& value) {
  size_t pos = 0;
  if (starts_with(s, u"\"")) {
    std::u16string text;
    ++pos;
    // After the closing quote only blanks may follow.
    if (!unescape(s, pos, u'"', text) || !only_blanks(s.substr(pos))) return false;
    value.type = 1;  // REG_SZ
    value.data = string_data(text);
    return true;
  }
  if (starts_with(s, u"str(")) {
    pos = 4;
    uint64_t type;
    // str(n):"..." is a string with its type given in hex.
    if (!parse_hex_number(s, pos, type, 8) || s.substr(pos, 3) != u"):\"") return false;
    pos += 3;
    std::u16string text;
    if (!unescape(s, pos, u'"', text) || !only_blanks(s.substr(pos))) return false;
    value.type = static_cast<DWORD>(type);
    value.data = string_data(text);
    return true;
  }
  if (starts_with(s, u"dword:")) {
    pos = 6;
    uint64_t v;
    if (!parse_hex_number(s, pos, v, 8) || !only_blanks(s.substr(pos))) return false;
    value.type = 4;  // REG_DWORD
    // Stored as four little-endian bytes: "dword:1" gives 01 00 00 00.
    value.data = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                  static_cast<uint8_t>(v >> 24)};
    return true;
  }
  if (starts_with(s, u"hex:")) {
    pos = 4;
    value.type = 3;  // REG_BINARY
  } else if (starts_with(s, u"hex(")) {
    pos = 4;
    uint64_t type;
    if (!parse_hex_number(s, pos, type, 8) || s.substr(pos, 2) != u"):") return false;
    pos += 2;
    value.type = static_cast<DWORD>(type);
  } else {
    return false;
  }
  value.data.clear();
  while (pos < s.size() && !only_blanks(s.substr(pos))) {
    uint64_t byte;
    size_t start = pos;
    // Each byte takes exactly two hex digits, so "a" is refused and "abc" fails on its lone "c";
    // an empty list gives empty data.
    if (!parse_hex_number(s, pos, byte, 2) || pos - start != 2) return false;
    value.data.push_back(static_cast<uint8_t>(byte));
    while (pos < s.size() && (s[pos] == u' ' || s[pos] == u'\t')) ++pos;
    if (pos < s.size() && s[pos] == u',') {
      ++pos;
      while (pos < s.size() && (s[pos] == u' ' || s[pos] == u'\t')) ++pos;
      if (pos >= s.size()) return false;  // a trailing comma: a continuation line went missing
    }
  }
  return true;
}

std::u16string trim_left(std::u16string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
  return std::u16string(s.substr(i));
}

}  // namespace

bool parse(std::string_view text, Document& doc, size_t& bad_line) {
  // The document is cleared first; on failure it keeps what was parsed before the bad line.
  doc = Document();
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Every CR before the break: a line kept verbatim must not end in one, or the next
    // write would give it a break of its own and each read-write cycle would change the file.
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  // bad_line is 1-based; after a false return 0 marks a NUL byte in the text, and after true it is
  // 0.
  bad_line = 1;
  if (lines.empty() || lines[0] != "WINE REGISTRY Version 2") return false;
  if (text.find('\0') != std::string_view::npos) {
    bad_line = 0;
    return false;
  }
  Key* current = nullptr;
  for (size_t i = 1; i < lines.size(); ++i) {
    bad_line = i + 1;
    std::u16string line = from_utf8(lines[i]);
    // Before the first key, blank, ';' and '#' lines are kept verbatim as the header; later blank
    // lines are dropped.
    if (!current && (line.empty() || line[0] == u';' || line[0] == u'#')) {
      doc.header.emplace_back(lines[i]);
      continue;
    }
    if (line.empty()) continue;
    if (line[0] == u'[') {
      size_t pos = 1;
      std::u16string path;
      // The path is unescaped up to ']' and split; add_subkey creates missing parents, and a
      // repeated block of the same key continues that key.
      if (!unescape(line, pos, u']', path)) return false;
      current = &doc.root;
      for (const auto& part : split_path(path)) current = &current->add_subkey(part);
      while (pos < line.size() && (line[pos] == u' ' || line[pos] == u'\t')) ++pos;
      // A stamp beyond what a FILETIME holds is taken as the latest one (hand edits, damage):
      // kept as it was, it would overflow on the next write and make the hive unreadable.
      uint64_t stamp = 0;
      while (pos < line.size() && line[pos] >= u'0' && line[pos] <= u'9') {
        // Once stamp exceeds kMaxStamp it stops growing, but the remaining digits are still
        // consumed.
        if (stamp <= kMaxStamp) stamp = stamp * 10 + (line[pos] - u'0');
        ++pos;
      }
      if (!only_blanks(std::u16string_view(line).substr(pos))) return false;
      current->stamp = static_cast<int64_t>(std::min<uint64_t>(stamp, kMaxStamp));
      // A block's own "#time" line, if any, follows; the reset keeps a repeated block from
      // inheriting an earlier time.
      current->filetime.reset();
      continue;
    }
    if (line[0] == u'#') {
      if (starts_with(line, u"#time=")) {
        size_t pos = 6;
        uint64_t ft;
        if (!parse_hex_number(line, pos, ft, 16)) return false;
        current->filetime = ft;
      } else {
        // Other "#" lines inside a key are kept in extra and written back after the key's header.
        current->extra.emplace_back(lines[i]);
      }
      continue;
    }
    // ';' comment lines inside keys are dropped.
    if (line[0] == u';') continue;
    if (!current) return false;  // a value before any key
    Value value;
    size_t pos;
    if (line[0] == u'@') {
      // '@' is the default value, whose name stays empty.
      pos = 1;
    } else if (line[0] == u'"') {
      pos = 1;
      if (!unescape(line, pos, u'"', value.name)) return false;
    } else {
      return false;
    }
    while (pos < line.size() && (line[pos] == u' ' || line[pos] == u'\t')) ++pos;
    if (pos >= line.size() || line[pos] != u'=') return false;
    ++pos;
    while (pos < line.size() && (line[pos] == u' ' || line[pos] == u'\t')) ++pos;
    std::u16string data = line.substr(pos);
    // Long binary data continues on following lines after a trailing backslash.
    if (starts_with(data, u"hex")) {
      // Each trailing backslash joins the next line with its leading blanks removed; bad_line
      // follows, and a backslash on the last line fails.
      while (!data.empty() && data.back() == u'\\') {
        data.pop_back();
        if (++i >= lines.size()) return false;
        bad_line = i + 1;
        data += trim_left(from_utf8(lines[i]));
      }
    }
    if (!parse_data(data, value)) return false;
    // A repeated name, ignoring case, replaces the earlier value where it stood.
    if (Value* existing = current->find_value(value.name))
      *existing = std::move(value);
    else
      current->values.push_back(std::move(value));
  }
  while (!doc.header.empty() && doc.header.back().empty()) doc.header.pop_back();
  bad_line = 0;
  return true;
}

// Escapes a backslash and each character in specials with a backslash, characters above 127 as \x
// hex, control characters as letter or octal escapes.
std::string escape(std::u16string_view s, std::u16string_view specials) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    char16_t next = i + 1 < s.size() ? s[i + 1] : 0;
    char buf[16];
    if (c > 127) {
      // Four digits when a hex digit follows, so the reader does not swallow it.
      std::snprintf(buf, sizeof buf, is_hex(next) ? "\\x%04x" : "\\x%x", static_cast<unsigned>(c));
      out += buf;
    } else if (c < 32) {
      char letter = 0;
      switch (c) {
        case 7: letter = 'a'; break;
        case 8: letter = 'b'; break;
        case 9: letter = 't'; break;
        case 10: letter = 'n'; break;
        case 11: letter = 'v'; break;
        case 12: letter = 'f'; break;
        case 13: letter = 'r'; break;
        case 27: letter = 'e'; break;
      }
      if (letter) {
        out += '\\';
        out += letter;
      } else {
        // Minimal octal unless an octal digit follows, since the reader takes at most three: 1
        // before '2' becomes "\0012".
        std::snprintf(buf, sizeof buf, (next >= u'0' && next <= u'7') ? "\\%03o" : "\\%o", static_cast<unsigned>(c));
        out += buf;
      }
    } else {
      // Only codes 32 to 127 reach here.
      if (c == u'\\' || specials.find(c) != std::u16string_view::npos) out += '\\';
      out += static_cast<char>(c);
    }
  }
  return out;
}

namespace {

bool terminated_string(const std::vector<uint8_t>& d) {
  // Only even-length data ending in a UTF-16 NUL gets the quoted form; anything else goes out as
  // hex, so its bytes survive a round trip exactly.
  return d.size() >= 2 && d.size() % 2 == 0 && d[d.size() - 1] == 0 && d[d.size() - 2] == 0;
}

std::u16string string_of(const std::vector<uint8_t>& d) {
  std::u16string s;
  for (size_t i = 0; i + 1 < d.size(); i += 2) s.push_back(static_cast<char16_t>(d[i] | (d[i + 1] << 8)));
  return s;
}

void write_value(const Value& v, std::string& out) {
  size_t line_start = out.size();
  if (v.name.empty())
    out += '@';
  else
    out += '"' + escape(v.name, u"\"") + '"';
  out += '=';
  char buf[32];
  bool string_type = v.type == 1 || v.type == 2 || v.type == 7;
  if (string_type && terminated_string(v.data)) {
    if (v.type != 1) {
      std::snprintf(buf, sizeof buf, "str(%x):", static_cast<unsigned>(v.type));
      out += buf;
    }
    std::u16string s = string_of(v.data);
    // Drops the terminating NUL; inner NULs are written as "\0" by escape.
    s.pop_back();
    out += '"' + escape(s, u"\"") + "\"\n";
    return;
  }
  // The dword form needs exactly four bytes; other lengths fall through to hex.
  if (v.type == 4 && v.data.size() == 4) {
    uint32_t d = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<uint32_t>(v.data[3]) << 24);
    std::snprintf(buf, sizeof buf, "dword:%08x\n", static_cast<unsigned>(d));
    out += buf;
    return;
  }
  if (v.type == 3) {
    out += "hex:";
  } else {
    std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.type));
    out += buf;
  }
  // The column counts from this line's start, name included; past column 76 a comma is followed by
  // a backslash continuation indented by two spaces, which parse strips.
  size_t column = out.size() - line_start;
  for (size_t i = 0; i < v.data.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02x", v.data[i]);
    out += buf;
    column += 2;
    if (i + 1 < v.data.size()) {
      out += ',';
      if (++column > 76) {
        out += "\\\n  ";
        column = 2;
      }
    }
  }
  out += '\n';
}

void write_key(const Key& key, const std::u16string& path, std::string& out, bool is_root) {
  // Keys with values, or with nothing below them, get a block; others exist through their subkeys.
  // The hive's root gets one ("[]") only for what a file gave it: values or "#" lines that would
  // otherwise be lost on the next write.
  bool block = is_root ? !key.values.empty() || !key.extra.empty()
                       : !key.values.empty() || key.subkeys.empty() || !key.extra.empty();
  if (block) {
    // The path is written with '[' and ']' escaped, followed by the stamp in seconds.
    out += "\n[" + escape(path, u"[]") + "] " + std::to_string(key.stamp) + "\n";
    if (key.filetime) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "#time=%llx\n", static_cast<unsigned long long>(*key.filetime));
      out += buf;
    }
    for (const auto& line : key.extra) out += line + "\n";
    for (const auto& v : key.values) write_value(v, out);
  }
  for (const auto& [folded, sub] : key.subkeys)
    write_key(*sub, is_root ? sub->name : path + u"\\" + sub->name, out, false);
}

}  // namespace

std::string serialize(const Document& doc) {
  // Header lines follow the signature verbatim; each key block starts with a blank line.
  std::string out = "WINE REGISTRY Version 2\n";
  for (const auto& line : doc.header) out += line + "\n";
  write_key(doc.root, u"", out, true);
  return out;
}

Document new_document(bool machine) {
  // A new document has only header lines; its root holds no keys or values.
  Document doc;
  doc.header = {machine ? ";; All keys relative to \\\\Machine" : ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000",
                "", "#arch=win32"};
  return doc;
}

}  // namespace winapi::reg
