// Archives whose declared sizes lie, extracted for real: a Yz1 archive through the library's main
// entry (blocks that expand beyond, or fall short of, the sizes its block table declares) and
// a ZIP archive through the ZIP library over libarchive (entries whose headers declare other
// sizes than their data holds). No file, not even a temporary one, grows beyond the size its
// entry declares (a file size limit catches that while it happens), nothing lands outside the
// destination, an extraction that reports success wrote every entry whole, and one whose sizes
// lie does not report success.
// Input: a flags byte (bit 0 ZIP, else Yz1; bit 1 Yz1 sealed / ZIP deflated), then up to four
// entries: the byte its data repeats, the true length and the declared length (each a 16-bit
// count of 64-byte units, then a byte of units of one byte below 64).
#include <signal.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "crc.h"
#include "format.h"
#include "fuzz_support.h"
#include "yz1.h"
#include "yz1_build.h"

namespace fs = std::filesystem;

namespace {

struct Part {
  char fill;
  uint64_t real, declared;
};

// Writes beyond the size limit stop with EFBIG; this records that one was tried.
std::atomic<bool> g_too_big{false};
constexpr uint64_t kSlack = 1 << 20;
void on_too_big(int) { g_too_big = true; }

// The size limit for files during one extraction (restored after it).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit now = old_;
    now.rlim_cur = std::min<rlim_t>(bytes, old_.rlim_max);
    setrlimit(RLIMIT_FSIZE, &now);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }

 private:
  rlimit old_{};
};

void put16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

std::string deflated(const std::string& data) {
  z_stream z{};
  lqrfuzz::require(deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK, "deflateInit2");
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = uInt(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  lqrfuzz::require(deflate(&z, Z_FINISH) == Z_STREAM_END, "deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A ZIP archive whose local and central headers both declare `declared` as each entry's size;
// the CRC is the true data's.
std::string zip_archive(const std::vector<Part>& parts, bool deflate) {
  std::string out, central;
  for (size_t i = 0; i < parts.size(); ++i) {
    const Part& p = parts[i];
    std::string data(p.real, p.fill), stored = deflate ? deflated(data) : data;
    std::string name = "f" + std::to_string(i);
    uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
    auto header = [&](bool local) {
      std::string h;
      put32(h, local ? 0x04034b50 : 0x02014b50);
      if (!local) put16(h, 20);
      put16(h, 20);
      put16(h, 0);
      put16(h, deflate ? 8 : 0);
      put16(h, 0);
      put16(h, 0x21);
      put32(h, crc);
      put32(h, uint32_t(stored.size()));
      put32(h, uint32_t(p.declared));
      put16(h, uint16_t(name.size()));
      put16(h, 0);
      if (!local) {
        put16(h, 0);
        put16(h, 0);
        put16(h, 0);
        put32(h, 0);
        put32(h, uint32_t(out.size()));
      }
      return h + name;
    };
    central += header(false);
    out += header(true) + stored;
  }
  std::string end;
  put32(end, 0x06054b50);
  put16(end, 0);
  put16(end, 0);
  put16(end, uint16_t(parts.size()));
  put16(end, uint16_t(parts.size()));
  put32(end, uint32_t(central.size()));
  put32(end, uint32_t(out.size()));
  put16(end, 0);
  return out + central + end;
}

// A Yz1 archive with one block per entry: the block holds the true data, the block table and
// the entry declare the declared size.
std::string yz1_archive(const std::vector<Part>& parts, bool sealed) {
  std::vector<std::string> blocks;
  std::vector<uint64_t> declared;
  yz1::Index index;
  uint64_t at = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    const Part& p = parts[i];
    blocks.emplace_back(p.real, p.fill);
    declared.push_back(p.declared);
    yz1::EntryInfo e;
    e.name = "f" + std::to_string(i);
    e.size = p.declared;
    e.data_offset = at;
    std::string want(p.declared, p.fill);
    e.crc = yz1::crc32_update(0, want.data(), want.size());
    at += p.declared;
    index.entries.push_back(e);
  }
  std::vector<uint8_t> raw = yz1::encode_index(index);
  std::string records(raw.begin() + 16, raw.end());
  std::vector<uint8_t> a = lqrfuzz::framed_archive(blocks, uint32_t(parts.size()), records, 1, sealed, &declared);
  return std::string(a.begin(), a.end());
}

using Main = int(WINAPI*)(HWND, LPCSTR, LPSTR, DWORD);
Main g_unzip = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lqrfuzz::scratch_root();
  HMODULE m = LoadLibraryA("unzip32.dll");
  lqrfuzz::require(m != nullptr, "cannot load unzip32.dll");
  g_unzip = reinterpret_cast<Main>(GetProcAddress(m, "UnZip"));
  lqrfuzz::require(g_unzip != nullptr, "unzip32.dll has no entry UnZip");
  struct sigaction sa {};
  sa.sa_handler = on_too_big;
  sigaction(SIGXFSZ, &sa, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  lqrfuzz::Bytes in(data, size);
  const uint8_t flags = in.u8();
  const bool zip = flags & 1, second = flags & 2;
  std::vector<Part> parts;
  while (in.left() > 0 && parts.size() < 4) {
    Part p;
    p.fill = char(in.u8());
    p.real = uint64_t(in.u16()) * 64 + in.u8() % 64;
    p.declared = uint64_t(in.u16()) * 64 + in.u8() % 64;
    if (p.real == 0 || p.declared == 0) continue;  // a Yz1 block holds at least one byte
    parts.push_back(p);
  }
  if (parts.empty()) return 0;

  static const fs::path run = lqrfuzz::scratch_root() / "run";
  lqrfuzz::reset_folder(run);
  const fs::path archive_path = run / (zip ? "a.zip" : "a.yz1");
  lqrfuzz::write_host(archive_path, zip ? zip_archive(parts, second) : yz1_archive(parts, second));
  const fs::path dest = lqrfuzz::deep_destination(run);
  const std::string archive = lqrfuzz::windows_path(archive_path), dest_win = lqrfuzz::windows_path(dest) + "\\";

  uint64_t largest = 0;
  for (const Part& p : parts) largest = std::max(largest, p.declared);
  std::vector<char> output(1 << 16);
  int code;
  g_too_big = false;
  {
    // The slack keeps room for a crash input libFuzzer saves meanwhile. (A sanitizer's report
    // written meanwhile into a log already larger than the limit is cut; replaying the saved
    // input shows it whole.)
    FileSizeLimit limit(largest + kSlack);
    std::string cmd = zip ? "-x -o \"" + archive + "\" \"" + dest_win + "\""
                          : std::string("x -y") + (second ? std::string(" -p") + lqrfuzz::kPassword : "") + " \"" +
                                archive + "\" \"" + dest_win + "\"";
    code = (zip ? g_unzip : Yz1)(nullptr, cmd.c_str(), output.data(), DWORD(output.size()));
  }
  std::string text(output.data());
  lqrfuzz::trace(std::string(zip ? "zip" : "yz1") + " => " + std::to_string(code) + "\n" + text);
  lqrfuzz::require(!g_too_big, "a file grew more than 1 MiB beyond the largest size the archive declares");
  lqrfuzz::require_confined(run, dest, {archive_path}, text);

  bool truthful = std::all_of(parts.begin(), parts.end(), [](const Part& p) { return p.real == p.declared; });
  for (size_t i = 0; i < parts.size(); ++i) {
    fs::path f = dest / ("f" + std::to_string(i));
    std::error_code ec;
    uint64_t n = fs::file_size(f, ec);
    if (ec) {
      lqrfuzz::require(code != 0, "extraction reported success without writing f" + std::to_string(i));
      continue;
    }
    lqrfuzz::require(n <= parts[i].declared, "f" + std::to_string(i) + " holds more than its entry declares");
    if (code == 0) lqrfuzz::require(lqrfuzz::read_host(f) == std::string(parts[i].declared, parts[i].fill),
                                    "extraction reported success but f" + std::to_string(i) + " is not whole");
  }
  // Sizes that lie are damage, which a clean result would hide.
  lqrfuzz::require(truthful || code != 0, "an archive whose sizes lie extracted without an error");
  for (auto& e : fs::recursive_directory_iterator(run))
    lqrfuzz::require(e.path().filename().string().find("~ar") == std::string::npos, "a temporary file stayed behind");
  return 0;
}
