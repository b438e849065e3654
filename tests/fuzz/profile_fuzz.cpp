// Profile (INI) files: the reader keeps every byte (parse then write gives the file back as it
// was), and a write through the API that reports success reads back as written while every
// other key keeps its value.
// Input: one byte choosing the call (set, delete key, delete section), then the file's bytes,
// the section, the key and the value, separated by NUL bytes.
#include <fstream>
#include <map>
#include <optional>

#include "codepage.h"
#include "fuzz_support.h"
#include "profile_file.h"
#include "windows.h"

namespace profile = winapi::profile;

namespace {

std::string read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

// What GetPrivateProfileString finds: the first section of the name, its first key of the name.
std::optional<std::string> lookup(const profile::File& f, std::string_view app, std::string_view key) {
  std::string name, k, v;
  for (size_t i = 0; i < f.lines.size(); ++i) {
    if (!profile::section_name(f.lines[i].text, name) || !profile::same_name(name, app)) continue;
    for (size_t j = i + 1; j < f.lines.size() && !profile::section_name(f.lines[j].text, name); ++j)
      if (profile::key_value(f.lines[j].text, k, v) && profile::same_name(k, key)) return v;
    return std::nullopt;
  }
  return std::nullopt;
}

// How many keys of the name the first section of the name holds.
size_t count_keys(const profile::File& f, std::string_view app, std::string_view key) {
  std::string name, k, v;
  size_t n = 0;
  for (size_t i = 0; i < f.lines.size(); ++i) {
    if (!profile::section_name(f.lines[i].text, name) || !profile::same_name(name, app)) continue;
    for (size_t j = i + 1; j < f.lines.size() && !profile::section_name(f.lines[j].text, name); ++j)
      if (profile::key_value(f.lines[j].text, k, v) && profile::same_name(k, key)) ++n;
    break;
  }
  return n;
}

// Every (section, key) the file answers, with its value, as the read functions see them.
std::vector<std::pair<std::pair<std::string, std::string>, std::string>> answers(const profile::File& f) {
  std::vector<std::pair<std::pair<std::string, std::string>, std::string>> out;
  std::string section, name, k, v;
  bool in_section = false;
  for (const auto& line : f.lines) {
    if (profile::section_name(line.text, name)) {
      section = name;
      in_section = true;
    } else if (in_section && profile::key_value(line.text, k, v)) {
      if (auto found = lookup(f, section, k)) out.push_back({{section, k}, *found});
    }
  }
  return out;
}

// The value as reading gives it back: blanks trimmed, one pair of matching quotes removed.
std::string as_read(const std::string& value) {
  std::string k, v;
  profile::key_value("k=" + value, k, v);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  int op = data[0] % 3;
  std::vector<std::string> f = lqrfuzz::split_fields(data + 1, size - 1, 4);
  f[3].resize(std::min(f[3].size(), f[3].find('\0')));  // the API takes C strings
  const std::string &bytes = f[0], &app = f[1], &key = f[2], &value = f[3];

  profile::File parsed = profile::parse(bytes);
  lqrfuzz::require(profile::serialize(parsed) == bytes, "parse then serialize changes the file");

  static const std::filesystem::path dir = lqrfuzz::scratch_root() / "ini";
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "fuzz.ini";
  const std::string win = lqrfuzz::windows_path(file);
  write_bytes(file, bytes);

  BOOL ok = WritePrivateProfileStringA(app.c_str(), op == 2 ? nullptr : key.c_str(),
                                       op == 0 ? value.c_str() : nullptr, win.c_str());
  std::string after = read_bytes(file);
  if (!ok) {
    lqrfuzz::require(after == bytes, "a refused write changed the file");
    return 0;
  }
  profile::File now = profile::parse(after);
  lqrfuzz::require(profile::serialize(now) == after, "the written file does not parse back to its bytes");

  std::string want_app(profile::trim(app)), want_key(profile::trim(key));
  // Text that the file's encoding cannot carry does not read back as written.
  auto carried = [&](const std::string& s) { return parsed.encoding == profile::Encoding::ansi ||
                                                    winapi::utf16_to_ansi(winapi::ansi_to_utf16(s)) == s; };
  bool read_back = (carried(app) && carried(key) && carried(value)) || !lqrfuzz::open_fault("profile-unconvertible-text");
  if (op == 0) {
    if (read_back) {
      std::vector<char> buf(after.size() + value.size() + 16);
      DWORD n = GetPrivateProfileStringA(app.c_str(), key.c_str(), "\x01none", buf.data(), DWORD(buf.size()),
                                         win.c_str());
      std::string got(buf.data(), n);
      lqrfuzz::require(got == as_read(value), "a write that succeeded does not read back");
    }
  } else if (op == 1) {
    // Only the first of duplicate keys goes, as on Windows; with one, nothing is left to read.
    if (count_keys(parsed, want_app, want_key) == 1)
      lqrfuzz::require(!lookup(now, want_app, want_key), "a deleted key still reads");
  } else {
    std::string name;
    for (const auto& line : now.lines)
      lqrfuzz::require(!profile::section_name(line.text, name) || !profile::same_name(name, want_app),
                       "a deleted section is still there");
  }
  // Nothing else the file answered changed.
  for (const auto& [where, v] : answers(parsed)) {
    bool same_section = profile::same_name(where.first, want_app);
    if (same_section && (op == 2 || profile::same_name(where.second, want_key))) continue;
    std::optional<std::string> still = lookup(now, where.first, where.second);
    lqrfuzz::require(still && *still == v, "a write changed another key: [" + where.first + "] " + where.second);
  }
  return 0;
}
