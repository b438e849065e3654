// Registry hive files: what the reader accepts, the writer writes so that the reader accepts it
// again and writing that gives the same bytes (parse, write, parse, write: identical); a change
// as the API makes it (a value set under a key, stamps renewed) still reads back.
// Input: the hive's text.
#include <algorithm>

#include "fuzz_support.h"
#include "registry.h"

namespace reg = winapi::reg;

namespace {

// A key line whose stamp has 19 digits or more (it may not fit the stamp's type).
bool long_stamp(std::string_view text) {
  for (size_t start = 0; start < text.size();) {
    size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line[0] == '[') {
      size_t run = 0;
      for (char c : line) {
        run = c >= '0' && c <= '9' ? run + 1 : 0;
        if (run >= 19) return true;
      }
    }
    start = end + 1;
  }
  return false;
}

// A CR that does not end a line.
bool stray_cr(std::string_view text) {
  for (size_t i = text.find('\r'); i != std::string_view::npos; i = text.find('\r', i + 1))
    if (i + 1 == text.size() || text[i + 1] != '\n') return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (lqrfuzz::open_fault("hive-stamp-overflow") && long_stamp(text)) return 0;
  if (lqrfuzz::open_fault("hive-stray-cr") && stray_cr(text)) return 0;
  reg::Document doc;
  size_t bad_line = 0;
  if (!reg::parse(text, doc, bad_line)) return 0;

  std::string first = reg::serialize(doc);
  reg::Document again;
  lqrfuzz::require(reg::parse(first, again, bad_line),
                   "the reader refuses what the writer wrote, line " + std::to_string(bad_line));
  std::string second = reg::serialize(again);
  lqrfuzz::require(first == second, "writing a hive read back from its own writing changes it");

  // A write as RegSetValueEx makes it: below the first key, or at a new one; the key is touched.
  reg::Key* key = again.root.subkeys.empty() ? &again.root.add_subkey(u"Fuzz") : again.root.subkeys.begin()->second.get();
  reg::Key& target = key->add_subkey(u"Written");
  reg::Value value{u"v", 1, reg::string_data(u"x")};
  if (reg::Value* existing = target.find_value(value.name))
    *existing = value;
  else
    target.values.push_back(value);
  target.touch();
  key->touch();
  std::string changed = reg::serialize(again);
  reg::Document third;
  lqrfuzz::require(reg::parse(changed, third, bad_line),
                   "the reader refuses a hive after a write, line " + std::to_string(bad_line));
  lqrfuzz::require(reg::serialize(third) == changed, "a written hive does not read back as written");
  return 0;
}
