// Extraction through the library's main entry, of archives its own writer made from the fuzzer's
// entries (so checksums and sealing hold and names reach the extraction logic): nothing lands
// outside the destination folder, and a run that reports success wrote every file entry there.
// Input: a flags byte (bit 0 sealed, bit 1 stored, bit 2 "-x1": bare names), a block size byte,
// then entries: kind (0 file, 1 folder, 2 link), attributes, name length, name, 16-bit data
// length, data.
#include <algorithm>
#include <map>
#include <set>

#include "codes.h"
#include "fuzz_support.h"
#include "textconv.h"
#include "yz1.h"
#include "yz1_build.h"

namespace fs = std::filesystem;

namespace {

using lqrfuzz::read_host;

std::string lower_ascii(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  lqrfuzz::Bytes in(data, size);
  uint8_t flags = in.u8();
  uint64_t block_size = 1 + uint64_t(in.u8()) * 64;
  std::vector<lqrfuzz::Entry> entries;
  while (in.left() > 0 && entries.size() < 64) {
    lqrfuzz::Entry e;
    e.type = in.u8() % 3;
    e.attributes = in.u8();
    e.name = in.take(in.u8());
    e.data = e.type == 1 ? "" : in.take(in.u16() % 4096);
    entries.push_back(std::move(e));
  }
  bool sealed = flags & 1, bare = flags & 4;
  std::vector<uint8_t> archive;
  try {
    archive = lqrfuzz::written_archive(entries, flags & 2 ? 0 : 1, block_size, sealed);
  } catch (const std::exception&) {
    return 0;  // the writer refused the entries
  }

  static const fs::path run = lqrfuzz::scratch_root() / "run";
  lqrfuzz::reset_folder(run);
  const fs::path archive_path = run / "a.yz1";
  lqrfuzz::write_host(archive_path, std::string_view(reinterpret_cast<const char*>(archive.data()), archive.size()));
  const fs::path dest = lqrfuzz::deep_destination(run);

  std::string cmd = std::string("x -y") + (bare ? " -x1" : "") + (sealed ? std::string(" -p") + lqrfuzz::kPassword : "") +
                    " \"" + lqrfuzz::windows_path(archive_path) + "\" \"" + lqrfuzz::windows_path(dest) + "\\\"";
  std::vector<char> output(1 << 20);
  int code = Yz1(nullptr, cmd.c_str(), output.data(), DWORD(output.size()));
  std::string text(output.data());
  lqrfuzz::trace(cmd + " => " + std::to_string(code) + "\n" + text);
  lqrfuzz::require_printable(text, "extraction");
  std::string list = "l \"" + lqrfuzz::windows_path(archive_path) + "\"";
  Yz1(nullptr, list.c_str(), output.data(), DWORD(output.size()));
  lqrfuzz::require_printable(output.data(), "the listing");

  lqrfuzz::require_confined(run, dest, {archive_path}, text);
  if (code != YZ1_OK) return 0;

  // Success: every file entry is there with its data. Checked for ASCII names whose folders
  // and files differ from every other entry's in more than letter case (others merge on disk).
  std::map<std::string, std::set<std::string>> spellings;
  for (const auto& e : entries) {
    std::string name = bare ? e.name.substr(e.name.rfind('/') + 1) : e.name;
    for (size_t cut = 0; cut != std::string::npos;) {
      cut = name.find('/', cut + 1);
      std::string prefix = name.substr(0, cut);
      spellings[lower_ascii(prefix)].insert(prefix);
    }
  }
  std::map<std::string, const lqrfuzz::Entry*> last;  // a later entry of the same name replaces
  for (const auto& e : entries) {
    if (e.type != 0) continue;
    std::string name = bare ? e.name.substr(e.name.rfind('/') + 1) : e.name;
    last[lower_ascii(name)] = &e;
  }
  for (const auto& [folded, e] : last) {
    std::string name = bare ? e->name.substr(e->name.rfind('/') + 1) : e->name;
    bool plain = std::all_of(name.begin(), name.end(), [](char c) { return c > 0x20 && c < 0x7F; });
    bool distinct = true;
    for (size_t cut = 0; cut != std::string::npos;) {
      cut = name.find('/', cut + 1);
      distinct = distinct && spellings[lower_ascii(name.substr(0, cut))].size() == 1;
    }
    if (!plain || !distinct) continue;
    lqrfuzz::trace("checking " + name);
    std::string got = read_host(dest / name);
    lqrfuzz::require(got == e->data, "extraction reported success but " + name + " does not hold its data");
  }
  return 0;
}
