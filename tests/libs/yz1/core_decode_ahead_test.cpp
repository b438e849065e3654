// Decoding ahead on a worker thread: the data and its checksums, the errors at the place they
// belong, and a clean stop part way.
#include <gtest/gtest.h>

#include <random>

#include "codes.h"
#include "crc.h"
#include "decode_ahead.h"
#include "reader.h"
#include "writer.h"

using namespace yz1;

namespace {

// An archive in memory that can fail on demand.
class FailingSource : public Source {
 public:
  explicit FailingSource(const std::vector<uint8_t>& bytes) : mem_(bytes) {}
  uint64_t size() const override { return mem_.size(); }
  void read_at(uint64_t off, void* buf, size_t n) override {
    if (fail) throw Error(YZ1_ERROR_CANNOT_READ, "archive read error");
    mem_.read_at(off, buf, n);
  }
  bool fail = false;

 private:
  MemorySource mem_;
};

std::vector<uint8_t> noise_text(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(n);
  for (uint8_t& b : out) b = uint8_t("abcdefgh \n"[rng() % 10]);
  return out;
}

struct Fixture {
  std::vector<std::vector<uint8_t>> data;
  std::vector<uint8_t> archive;
};

// Entries of many sizes (empty, small, several pieces long) over a few small blocks.
Fixture make_archive(int level, std::optional<std::string> password) {
  Fixture f;
  for (size_t n : {size_t(0), size_t(1), size_t(70000), size_t(2500000), size_t(0), size_t(3000), size_t(1200000)})
    f.data.push_back(noise_text(n, uint32_t(f.data.size() + 1)));
  WriterOptions o;
  o.level = level;
  o.block_size = 1 << 20;
  o.password = std::move(password);
  o.ops_limit = 1;
  o.mem_limit = 8192;
  MemorySink sink;
  ArchiveWriter w(sink, o);
  for (size_t i = 0; i < f.data.size(); ++i) {
    EntryInfo e;
    e.name = "f" + std::to_string(i);
    e.attributes = 0x20;
    w.begin_entry(e);
    w.write(f.data[i].data(), f.data[i].size());
    w.end_entry();
  }
  w.finish();
  f.archive = std::move(sink.bytes);
  return f;
}

std::vector<Span> spans_of(const ArchiveReader& r) {
  std::vector<Span> spans;
  for (const EntryInfo& e : r.index().entries) spans.push_back(Span{e.data_offset, e.size});
  return spans;
}

// Collects the pieces of one entry, checking the running checksum each carries.
std::vector<uint8_t> take_entry(DecodeAhead& d) {
  std::vector<uint8_t> out;
  for (bool last = false; !last;) {
    Piece p = d.next();
    out.insert(out.end(), p.data.get(), p.data.get() + p.size);
    EXPECT_EQ(p.crc, crc32_update(0, out.data(), out.size()));
    last = p.last;
  }
  return out;
}

// Takes every entry but the last, which must fail; returns the code it failed with.
int code_of_last_entry(DecodeAhead& d, const Fixture& f) {
  for (size_t i = 0; i + 1 < f.data.size(); ++i) EXPECT_TRUE(take_entry(d) == f.data[i]) << "entry " << i;
  try {
    take_entry(d);
  } catch (const Error& e) {
    return e.code();
  }
  return 0;
}

}  // namespace

TEST(Yz1DecodeAhead, DeliversEveryEntryInOrderWithItsChecksum) {
  struct Row {
    int level;
    std::optional<std::string> password;
    unsigned workers;
  } rows[] = {{0, std::nullopt, 1}, {3, std::nullopt, 1}, {3, std::nullopt, 2}, {3, "pw", 2}, {0, "pw", 3}};
  for (const Row& row : rows) {
    SCOPED_TRACE("level " + std::to_string(row.level) + (row.password ? " with a password, " : ", ") +
                 std::to_string(row.workers) + " workers");
    Fixture f = make_archive(row.level, row.password);
    MemorySource src(f.archive);
    ArchiveReader r(src);
    if (row.password) r.unlock(*row.password);
    ASSERT_GT(r.index().blocks.size(), 2u);
    DecodeAhead d(r, spans_of(r), row.workers);
    for (size_t i = 0; i < f.data.size(); ++i) EXPECT_TRUE(take_entry(d) == f.data[i]) << "entry " << i;
  }
}

TEST(Yz1DecodeAhead, SelectedEntriesInAnyOrder) {
  // A selection can skip entries, come back to an earlier block, or name an entry twice.
  Fixture f = make_archive(3, std::nullopt);
  MemorySource src(f.archive);
  ArchiveReader r(src);
  std::vector<Span> all = spans_of(r);
  for (std::vector<size_t> order : {std::vector<size_t>{6, 0, 3}, {4, 2, 2, 1}, {5}, {3, 6, 4, 0}}) {
    std::vector<Span> spans;
    for (size_t i : order) spans.push_back(all[i]);
    DecodeAhead d(r, spans, 2);
    for (size_t i : order) EXPECT_TRUE(take_entry(d) == f.data[i]) << "entry " << i;
  }
}

TEST(Yz1DecodeAhead, ErrorsArriveBeforeTheDamagedEntryEnds) {
  for (bool password : {false, true}) {
    SCOPED_TRACE(password ? "with a password" : "plain");
    std::optional<std::string> pw;
    if (password) pw = "pw";
    Fixture f = make_archive(3, pw);
    // Damage in the last block, which holds only the end of the last entry: a block's checksum
    // is checked when its last byte is read, before that entry's last piece.
    std::vector<uint8_t> bad = f.archive;
    {
      MemorySource probe(f.archive);
      ArchiveReader r(probe);
      if (pw) r.unlock(*pw);
      const BlockInfo& b = r.index().blocks.back();
      ASSERT_GT(b.raw_start, r.index().entries.back().data_offset);
      bad[r.base() + b.offset + b.stored_size / 2] ^= 0x40;
    }
    MemorySource src(bad);
    ArchiveReader r(src);
    if (pw) r.unlock(*pw);
    DecodeAhead d(r, spans_of(r));
    EXPECT_EQ(code_of_last_entry(d, f), YZ1_ERROR_CORRUPT);
  }
  // An entry that claims more data than the archive holds.
  Fixture f = make_archive(3, std::nullopt);
  MemorySource src(f.archive);
  ArchiveReader r(src);
  std::vector<Span> spans = spans_of(r);
  spans.back().size = UINT64_MAX - 1;
  DecodeAhead d(r, spans);
  EXPECT_EQ(code_of_last_entry(d, f), YZ1_ERROR_CORRUPT);
}

TEST(Yz1DecodeAhead, PastADamagedBlockTheOtherEntriesStillArrive) {
  Fixture f = make_archive(3, std::nullopt);
  std::vector<uint8_t> bad = f.archive;
  BlockInfo hit;
  {
    MemorySource probe(f.archive);
    ArchiveReader r(probe);
    ASSERT_GT(r.index().blocks.size(), 3u);
    hit = r.index().blocks[1];
    bad[r.base() + hit.offset + hit.stored_size / 2] ^= 0x40;
  }
  for (unsigned workers : {1u, 2u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    MemorySource src(bad);
    ArchiveReader r(src);
    DecodeAhead d(r, spans_of(r), workers);
    int damaged = 0;
    for (size_t i = 0; i < f.data.size(); ++i) {
      const EntryInfo& e = r.index().entries[i];
      bool touches = e.size && e.data_offset < hit.raw_start + hit.raw_size && hit.raw_start < e.data_offset + e.size;
      try {
        // Data decoded before the block's own check fails is caught by the entry's CRC.
        std::vector<uint8_t> got = take_entry(d);
        if (got != f.data[i]) {
          EXPECT_TRUE(touches) << "entry " << i;
          EXPECT_NE(crc32_update(0, got.data(), got.size()), e.crc) << "entry " << i;
          ++damaged;
        }
      } catch (const Error& err) {
        EXPECT_EQ(err.code(), YZ1_ERROR_CORRUPT);
        EXPECT_TRUE(touches) << "entry " << i;
        d.skip_span();
        ++damaged;
      }
    }
    EXPECT_GE(damaged, 1);
  }
}

TEST(Yz1DecodeAhead, ReadFailuresKeepTheirCodeAndStoppingEarlyEndsTheWorker) {
  Fixture f = make_archive(3, std::nullopt);
  {
    FailingSource src(f.archive);
    ArchiveReader r(src);
    src.fail = true;
    DecodeAhead d(r, spans_of(r));
    int code = 0;
    try {
      for (size_t i = 0; i < f.data.size(); ++i) take_entry(d);
    } catch (const Error& e) {
      code = e.code();
    }
    EXPECT_EQ(code, YZ1_ERROR_CANNOT_READ);
  }
  // Left part way, with the worker decoding or waiting for room; the reader is usable after.
  for (int taken : {0, 1, 4}) {
    MemorySource src(f.archive);
    ArchiveReader r(src);
    {
      DecodeAhead d(r, spans_of(r));
      for (int i = 0; i < taken; ++i) d.next();
    }
    r.seek(r.index().entries.back().data_offset);
    std::vector<uint8_t> last(f.data.back().size());
    r.read(last.data(), last.size());
    EXPECT_TRUE(last == f.data.back()) << taken;
  }
}
