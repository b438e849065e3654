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
#include "pathmap.h"
#include "textconv.h"
#include "yz1.h"
#include "yz1_build.h"

namespace fs = std::filesystem;

namespace {

std::string read_host(const fs::path& p) {
  std::string s;
  if (FILE* f = std::fopen(p.c_str(), "rb")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

void write_host(const fs::path& p, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(p.c_str(), "wb");
  lqrfuzz::require(f != nullptr, "cannot write the archive into the scratch folder");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

bool inside(const fs::path& p, const fs::path& dir) {
  fs::path rel = p.lexically_relative(dir);
  return !rel.empty() && *rel.begin() != "..";
}

// Where a Windows path written by the library lies on the host, links and ".." resolved.
std::optional<fs::path> host_of(const std::string& win) {
  std::string unix_path;
  DWORD error;
  if (!winapi::windows_to_unix(win, unix_path, error)) return std::nullopt;
  std::error_code ec;
  return fs::weakly_canonical(unix_path, ec);
}

std::string lower_ascii(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The library's output text: lines ended by CR LF, no other control character (a name from the
// archive could otherwise send escape sequences or line breaks to a terminal).
void require_printable(std::string_view text, const std::string& what) {
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool line_end = (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') || (c == '\n' && i > 0 && text[i - 1] == '\r');
    lqrfuzz::require(line_end || (c >= 0x20 && c != 0x7F), what + " prints a control character");
  }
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

  // The archive beside a folder eight levels down, so that a name climbing out of the
  // destination still lands inside the scratch folder, where the walk below finds it.
  static const fs::path run = lqrfuzz::scratch_root() / "run";
  lqrfuzz::reset_folder(run);
  const fs::path archive_path = run / "a.yz1";
  write_host(archive_path, archive);
  fs::path dest = run;
  for (const char* level : {"l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8"}) dest /= level;
  fs::create_directories(dest);
  dest /= "dest";

  std::string cmd = std::string("x -y") + (bare ? " -x1" : "") + (sealed ? std::string(" -p") + lqrfuzz::kPassword : "") +
                    " \"" + lqrfuzz::windows_path(archive_path) + "\" \"" + lqrfuzz::windows_path(dest) + "\\\"";
  std::vector<char> output(1 << 20);
  int code = Yz1(nullptr, cmd.c_str(), output.data(), DWORD(output.size()));
  std::string text(output.data());
  lqrfuzz::trace(cmd + " => " + std::to_string(code) + "\n" + text);
  require_printable(text, "extraction");
  std::string list = "l \"" + lqrfuzz::windows_path(archive_path) + "\"";
  Yz1(nullptr, list.c_str(), output.data(), DWORD(output.size()));
  require_printable(output.data(), "the listing");

  // Nothing outside the destination: the scratch folder holds only what the harness made...
  for (auto it = fs::recursive_directory_iterator(run); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& p = it->path();
    bool ours = p == archive_path || (it->is_directory() && inside(dest, p)) || p == dest || inside(p, dest);
    lqrfuzz::require(ours, "extraction wrote outside the destination: " + p.string());
  }
  // ...and every file the library says it wrote is below the destination.
  fs::path real_dest = fs::weakly_canonical(dest);
  for (size_t at = 0; (at = text.find("extracted ", at)) != std::string::npos;) {
    size_t end = text.find("\r\n", at);
    // Only a line of its own: an entry name quoted in another line may hold the same words.
    if (at != 0 && (at < 2 || text.compare(at - 2, 2, "\r\n") != 0)) {
      at = end;
      continue;
    }
    std::string win = text.substr(at + 10, end - at - 10);
    at = end;
    std::optional<fs::path> host = host_of(win);
    lqrfuzz::require(host && inside(*host, real_dest), "extracted outside the destination: " + win);
  }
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
