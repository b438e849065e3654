// The format core over memory: round trips, random access, passwords, damage, extension rules.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include <zlib.h>

#include "bytes.h"
#include "codes.h"
#include "crc.h"
#include "names.h"
#include "reader.h"
#include "writer.h"

using namespace yz1;

namespace {

// A dir item goes through add_directory with attributes 0x10, and its data is never written.
struct Item {
  std::string name;
  std::vector<uint8_t> data;
  bool dir = false;
};

// The same seed always gives the same bytes, so two calls can be compared.
std::vector<uint8_t> pseudo_text(size_t n, uint32_t seed) {
  // Compressible but not trivial: words drawn from a small vocabulary.
  static const char* words[] = {"alpha ", "beta ", "gamma\n", "delta ", "epsilon ", "zeta\r\n", "eta ", "theta "};
  std::mt19937 rng(seed);
  std::vector<uint8_t> out;
  out.reserve(n);
  while (out.size() < n) {
    const char* w = words[rng() % 8];
    // The last word is cut off so that the output is exactly n bytes.
    for (const char* p = w; *p && out.size() < n; ++p) out.push_back(uint8_t(*p));
  }
  return out;
}

WriterOptions fast_options(std::optional<std::string> password = std::nullopt) {
  WriterOptions o;
  o.password = std::move(password);
  o.ops_limit = 1;  // the weakest derivation keeps the tests quick; the format stores the cost
  o.mem_limit = 8192;
  return o;
}

// Every entry gets the same dates and attributes that RoundTrips checks on read-back.
std::vector<uint8_t> build(const std::vector<Item>& items, WriterOptions o) {
  MemorySink sink;
  ArchiveWriter w(sink, o);
  for (const Item& it : items) {
    EntryInfo e;
    e.name = it.name;
    e.attributes = it.dir ? 0x10 : 0x20;
    e.dos_date = 0x5A21;
    e.dos_time = 0x6000;
    e.write_time = 133000000000000000ull;
    if (it.dir) {
      w.add_directory(e);
      continue;
    }
    w.begin_entry(e);
    // Uneven write sizes cross block boundaries at odd places.
    size_t at = 0, step = 1;
    while (at < it.data.size()) {
      size_t n = std::min(step, it.data.size() - at);
      w.write(it.data.data() + at, n);
      at += n;
      // The write sizes grow 1, 10, 37, 118 and so on, so the chunk edges fall at many places
      // against the block size.
      step = step * 3 + 7;
    }
    w.end_entry();
  }
  w.finish();
  return sink.bytes;
}

// data_offset and size place the entry in the reader's decoded stream. Seeking there and reading
// size bytes gives the entry's contents.
std::vector<uint8_t> read_entry(ArchiveReader& r, const EntryInfo& e) {
  std::vector<uint8_t> out(size_t(e.size));
  r.seek(e.data_offset);
  r.read(out.data(), out.size());
  return out;
}

// Returns 0 when f throws no yz1::Error. Other exceptions pass through.
int code_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.code();
  }
  return 0;
}

// Opens, unlocks and reads every entry, checking each CRC as an extractor does.
void read_all(const std::vector<uint8_t>& bytes, std::optional<std::string> password) {
  MemorySource src(bytes);
  ArchiveReader r(src);
  if (password) r.unlock(*password);
  // An encrypted archive that has not been unlocked is not ready (see RoundTrips). This turns a
  // missing password into YZ1_ERROR_PASSWORD.
  if (!r.ready()) throw Error(YZ1_ERROR_PASSWORD, "password needed");
  for (const EntryInfo& e : r.index().entries) {
    std::vector<uint8_t> d = read_entry(r, e);
    if (crc32_update(0, d.data(), d.size()) != e.crc) throw Error(YZ1_ERROR_CORRUPT, "crc");
  }
}

std::vector<Item> sample_items() {
  return {
      {"empty.txt", {}},
      {"docs", {}, true},
      {"docs/readme.txt", pseudo_text(5000, 1)},
      {"docs/big.bin", pseudo_text(300000, 2)},
      {"\xE6\x97\xA5\xE6\x9C\xAC/\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.txt", pseudo_text(77, 3)},
      {"tail.txt", pseudo_text(1, 4)},
  };
}

}  // namespace

// The rows cover levels 0, 1, 3 and 19, blocks from 4096 bytes up to the default size, and
// passwords that are ASCII or non-ASCII bytes.
TEST(Yz1Format, RoundTripsAcrossLevelsBlocksAndPasswords) {
  struct Row {
    int level;
    uint64_t block;
    std::optional<std::string> password;
  } rows[] = {
      {0, 1 << 20, std::nullopt},  {3, 1 << 20, std::nullopt},   {3, 4096, std::nullopt},
      {19, 65536, std::nullopt},   {3, 4096, "secret"},          {0, 100000, "\xE5\xAF\x86"},
      {1, kDefaultBlockSize, "pw"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    WriterOptions o = fast_options(rows[i].password);
    o.level = rows[i].level;
    o.block_size = rows[i].block;
    std::vector<Item> items = sample_items();
    std::vector<uint8_t> bytes = build(items, o);
    MemorySource src(bytes);
    ArchiveReader r(src);
    // encrypted() can be read before unlocking, but ready() is true only for an archive without a
    // password.
    EXPECT_EQ(r.encrypted(), rows[i].password.has_value());
    EXPECT_EQ(r.ready(), !rows[i].password.has_value());
    if (rows[i].password) r.unlock(*rows[i].password);
    ASSERT_EQ(r.index().entries.size(), items.size());
    // Backwards order forces every read to restart a block: random access, not a scan.
    for (size_t k = items.size(); k-- > 0;) {
      const EntryInfo& e = r.index().entries[k];
      EXPECT_EQ(e.name, items[k].name);
      EXPECT_EQ(e.type, items[k].dir ? kTypeDirectory : kTypeFile);
      EXPECT_EQ(e.dos_date, 0x5A21);
      EXPECT_EQ(e.write_time, 133000000000000000ull);
      EXPECT_EQ(read_entry(r, e), items[k].data) << e.name;
      EXPECT_EQ(e.crc, crc32_update(0, items[k].data.data(), items[k].data.size()));
    }
  }
}

// 200 files, each 2000 bytes of the same seed-7 text, make 400000 bytes. With 16384-byte blocks
// that needs well over 20 blocks. In one default-size block the repeats compress across files, so
// the expected result is at least three times smaller.
TEST(Yz1Format, SmallBlocksMakeManyBlocksAndSolidBeatsPerFile) {
  std::vector<Item> items;
  for (int i = 0; i < 200; ++i) items.push_back({"f" + std::to_string(i), pseudo_text(2000, 7)});
  WriterOptions o = fast_options();
  o.block_size = 16384;
  std::vector<uint8_t> small = build(items, o);
  MemorySource src(small);
  ArchiveReader r(src);
  EXPECT_GT(r.index().blocks.size(), 20u);
  o.block_size = kDefaultBlockSize;
  std::vector<uint8_t> solid = build(items, o);
  EXPECT_LT(solid.size() * 3, small.size());
}

TEST(Yz1Format, WrongPasswordIsToldApartFromDamage) {
  std::vector<uint8_t> bytes = build(sample_items(), fast_options("right"));
  EXPECT_EQ(code_of([&] { read_all(bytes, std::nullopt); }), YZ1_ERROR_PASSWORD);
  EXPECT_EQ(code_of([&] { read_all(bytes, "wrong"); }), YZ1_ERROR_PASSWORD);
  // An empty password counts as a wrong password, not as no password.
  EXPECT_EQ(code_of([&] { read_all(bytes, ""); }), YZ1_ERROR_PASSWORD);
  EXPECT_EQ(code_of([&] { read_all(bytes, "right"); }), 0);
}

TEST(Yz1Format, NamesAreNotReadableWithoutThePassword) {
  std::vector<uint8_t> bytes = build({{"very-secret-name.txt", pseudo_text(10, 1)}}, fast_options("pw"));
  // The raw bytes are searched for the name. It must not appear when a password is set, yet it
  // reads back plainly from the index of an unprotected archive.
  std::string s(bytes.begin(), bytes.end());
  EXPECT_EQ(s.find("very-secret"), std::string::npos);
  std::vector<uint8_t> plain = build({{"very-secret-name.txt", pseudo_text(10, 1)}}, fast_options());
  MemorySource src(plain);
  EXPECT_EQ(ArchiveReader(src).index().entries[0].name, "very-secret-name.txt");
}

TEST(Yz1Format, EveryTruncationIsReportedAsTruncation) {
  for (auto password : {std::optional<std::string>(), std::optional<std::string>("pw")}) {
    std::vector<uint8_t> bytes = build(sample_items(), fast_options(password));
    // Each cut point is tried for the first 200 bytes, then every 97th byte. Any non-empty prefix
    // must report a cut file, and empty input reports that it is not an archive.
    for (size_t cut = 1; cut < bytes.size(); cut += (cut < 200 ? 1 : 97)) {
      std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
      EXPECT_EQ(code_of([&] { read_all(part, password); }), YZ1_ERROR_UNEXPECTED_EOF)
          << "cut at " << cut << (password ? " (protected)" : "");
    }
    EXPECT_EQ(code_of([&] { read_all({}, password); }), YZ1_ERROR_NOT_ARC_FILE);
  }
}

TEST(Yz1Format, EveryBitFlipIsReportedAsDamage) {
  for (auto password : {std::optional<std::string>(), std::optional<std::string>("pw")}) {
    std::vector<Item> items = {{"a.txt", pseudo_text(3000, 5)}, {"b/c.txt", pseudo_text(40, 6)}};
    WriterOptions o = fast_options(password);
    o.block_size = 2048;
    std::vector<uint8_t> bytes = build(items, o);
    // The flipped bit cycles with pos % 8. With a password only every fifth byte is tried, to keep
    // the test quick.
    for (size_t pos = 0; pos < bytes.size(); pos += (password ? 5 : 1)) {
      std::vector<uint8_t> bad = bytes;
      bad[pos] ^= uint8_t(1u << (pos % 8));
      int code = code_of([&] { read_all(bad, password); });
      // The first 16 bytes say what the file is and how long its header is; damage there can
      // read as another kind of file, a newer version or a cut header.
      if (pos < 16)
        EXPECT_NE(code, 0) << "flip at " << pos;
      else
        EXPECT_EQ(code, YZ1_ERROR_CORRUPT) << "flip at " << pos << (password ? " (protected)" : "");
    }
  }
}

namespace {
// Inserts a tagged field into a finished archive's header and shifts the offsets behind it.
std::vector<uint8_t> with_header_field(const std::vector<uint8_t>& bytes, uint16_t type, uint16_t flags) {
  // The header size sits at offset 12 and counts the header's trailing 4-byte CRC. The new field
  // is 11 bytes: type u16, flags u16, length u32 = 3, then "xyz".
  size_t hsize = load_u32(bytes.data() + 12);
  std::vector<uint8_t> field;
  put_u16(field, type);
  put_u16(field, flags);
  put_u32(field, 3);
  put_bytes(field, "xyz", 3);
  // The old header is copied without its CRC, so the field goes right before the place where the
  // new CRC will be.
  std::vector<uint8_t> out(bytes.begin(), bytes.begin() + long(hsize - 4));
  out.insert(out.end(), field.begin(), field.end());
  // The stored size counts the CRC appended below.
  store_u32(out.data() + 12, uint32_t(out.size() + 4));
  // archive length and index offset move with the data
  store_u64(out.data() + 24, load_u64(out.data() + 24) + field.size());
  store_u64(out.data() + 32, load_u64(out.data() + 32) + field.size());
  std::vector<uint8_t> crc;
  // The new CRC covers every header byte before it, including the moved offsets.
  put_u32(crc, crc32_update(0, out.data(), out.size()));
  out.insert(out.end(), crc.begin(), crc.end());
  out.insert(out.end(), bytes.begin() + long(hsize), bytes.end());
  return out;
}
}  // namespace

// Field type 77 without flags must be read past. With kFieldCritical the same field gives
// YZ1_ERROR_VERSION.
TEST(Yz1Format, UnknownFieldsAreSkippedUnlessCritical) {
  // Block offsets are absolute, so only an archive without blocks can grow its header here.
  std::vector<uint8_t> bytes = build({{"empty", {}}, {"d", {}, true}}, fast_options());
  EXPECT_EQ(code_of([&] { read_all(with_header_field(bytes, 77, 0), std::nullopt); }), 0);
  EXPECT_EQ(code_of([&] { read_all(with_header_field(bytes, 77, kFieldCritical), std::nullopt); }),
            YZ1_ERROR_VERSION);
  std::vector<uint8_t> newer = bytes;
  newer[8] = 2;  // major version
  EXPECT_EQ(code_of([&] { read_all(newer, std::nullopt); }), YZ1_ERROR_VERSION);
  std::vector<uint8_t> minor = bytes;
  minor[10] = 9;  // a newer minor version stays readable
  size_t hsize = load_u32(minor.data() + 12);
  // The header CRC is stored again, so only the version differs and the change is not reported as
  // damage.
  store_u32(minor.data() + hsize - 4, crc32_update(0, minor.data(), hsize - 4));
  EXPECT_EQ(code_of([&] { read_all(minor, std::nullopt); }), 0);
}

TEST(Yz1Format, ArchiveBehindAStubIsFound) {
  std::vector<uint8_t> bytes = build(sample_items(), fast_options());
  // 1000 bytes of 0x4D come before the archive, and the archive's length follows it as a 4-byte
  // big-endian trailer (shifts 24, 16, 8, 0). The reader must find the archive at base 1000.
  std::vector<uint8_t> sfx(1000, 0x4D);
  sfx.insert(sfx.end(), bytes.begin(), bytes.end());
  uint32_t n = uint32_t(bytes.size());
  for (int s = 24; s >= 0; s -= 8) sfx.push_back(uint8_t(n >> s));
  MemorySource src(sfx);
  ArchiveReader r(src);
  EXPECT_EQ(r.base(), 1000u);
  EXPECT_EQ(code_of([&] { read_all(sfx, std::nullopt); }), 0);
}

// A '\' in a pattern matches '/'. The extension match ignores case. "*.*" matches a name with no
// dot. '?' takes exactly one character. A bare name does not match the same name inside a folder.
TEST(Yz1Names, Wildcards) {
  struct Row {
    const char* pattern;
    const char* name;
    bool match;
  } rows[] = {
      {"*", "a/b.txt", true},       {"*.*", "noext", true},    {"*.TXT", "a/b.txt", true},
      {"a\\b.txt", "a/b.txt", true}, {"a?b", "axb", true},     {"a?b", "ab", false},
      {"LQRPack\\*", "LQRPack/x/y", true}, {"b.txt", "a/b.txt", false},
  };
  for (const Row& r : rows) EXPECT_EQ(wildcard_match(r.pattern, r.name), r.match) << r.pattern << " ~ " << r.name;
}

TEST(Yz1Crc, MatchesTheReferenceAtEveryLengthAndAlignment) {
  // 0xCBF43926 is the standard CRC-32 check value for "123456789". The rest is compared against
  // zlib's crc32 at offsets 0 to 16 and at lengths on both sides of 16, 64 and 128.
  EXPECT_EQ(crc32_update(0, "123456789", 9), 0xCBF43926u);
  std::vector<uint8_t> data = pseudo_text(5000, 11);
  // Mixing in i and a factor of 31 spreads the bytes beyond the small word alphabet.
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(data[i] * 31 + i);
  for (size_t off = 0; off < 17; ++off)
    for (size_t len : {0, 1, 15, 16, 63, 64, 65, 127, 128, 129, 200, 1000, 4096, 4983}) {
      if (off + len > data.size()) continue;
      uint32_t ref = uint32_t(::crc32(0, data.data() + off, uInt(len)));
      EXPECT_EQ(crc32_update(0, data.data() + off, len), ref) << "offset " << off << " length " << len;
      // Continuing from a running value works like one call.
      uint32_t split = crc32_update(crc32_update(0, data.data() + off, len / 3), data.data() + off + len / 3,
                                    len - len / 3);
      EXPECT_EQ(split, ref) << "offset " << off << " length " << len << " in two calls";
    }
}
