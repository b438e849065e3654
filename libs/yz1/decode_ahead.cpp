#include "decode_ahead.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "codes.h"
#include "crc.h"
#include "errors.h"

namespace yz1 {

namespace {
constexpr size_t kPieceBytes = 1 << 20;
// Decoded data a unit may hold for the caller: a worker ahead of the caller decodes a whole
// block of the usual size before it has to wait.
constexpr size_t kMaxUnitBytes = 32 << 20;
// Two decoders keep a two-core machine busy beside the writer; more would add memory for little.
constexpr unsigned kMaxWorkers = 2;
}  // namespace

DecodeAhead::DecodeAhead(const ArchiveReader& reader, std::vector<Span> spans, unsigned workers)
    : reader_(reader) {
  plan(std::move(spans));
  if (workers == 0) workers = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWorkers);
  workers = unsigned(std::min<size_t>(workers, std::max<size_t>(units_.size(), 1)));
  try {
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
  } catch (...) {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    cv_.notify_all();
    for (std::thread& t : workers_) t.join();
    throw;
  }
}

DecodeAhead::~DecodeAhead() {
  {
    std::lock_guard<std::mutex> lock(m_);
    stop_ = true;
  }
  cv_.notify_all();
  for (std::thread& t : workers_) t.join();
}

// Splits the spans at block boundaries into units of work, one per run of cuts in one block.
void DecodeAhead::plan(std::vector<Span> spans) {
  const std::vector<BlockInfo>& blocks = reader_.index().blocks;
  auto block_of = [&](uint64_t off) -> size_t {
    auto it = std::upper_bound(blocks.begin(), blocks.end(), off,
                               [](uint64_t o, const BlockInfo& b) { return o < b.raw_start; });
    if (it == blocks.begin()) return SIZE_MAX;
    const BlockInfo& b = *(it - 1);
    return off - b.raw_start < b.raw_size ? size_t(it - blocks.begin()) - 1 : SIZE_MAX;
  };
  auto unit_for = [&](size_t block, uint64_t from) -> Unit& {
    if (units_.empty() || units_.back().broken || units_.back().block != block ||
        (!units_.back().cuts.empty() && units_.back().cuts.back().to > from))
      units_.emplace_back().block = block;
    return units_.back();
  };
  for (size_t i = 0; i < spans.size(); ++i) {
    const Span& s = spans[i];
    if (s.size == 0) {
      // Nothing to decode: rides along with whatever unit comes last.
      Unit& u = units_.empty() || units_.back().broken ? units_.emplace_back() : units_.back();
      u.cuts.push_back(Cut{UINT64_MAX, UINT64_MAX, true, i});
      u.last_span = i;
      continue;
    }
    uint64_t at = s.offset, end = s.offset + s.size;
    if (end < at) end = UINT64_MAX;  // a hostile size; the walk stops at the data's end
    while (at < end) {
      size_t b = block_of(at);
      if (b == SIZE_MAX) {
        Unit& u = units_.emplace_back();
        u.broken = true;
        u.last_span = i;
        break;
      }
      uint64_t block_end = blocks[b].raw_start + blocks[b].raw_size;
      uint64_t to = std::min(end, block_end);
      Unit& u = unit_for(b, at);
      u.cuts.push_back(Cut{at, to, to == end, i});
      u.last_span = i;
      at = to;
    }
  }
}

void DecodeAhead::work() {
  std::unique_ptr<StreamDecoder> decoder;  // made inside the try: a failure is the unit's error
  for (;;) {
    Unit* u;
    {
      std::lock_guard<std::mutex> lock(m_);
      if (stop_ || taken_ == units_.size()) return;
      u = &units_[taken_++];
    }
    std::exception_ptr error;
    try {
      if (!decoder) decoder = std::make_unique<StreamDecoder>(reader_.source(), reader_.base());
      decode(*u, *decoder);
    } catch (const Stopped&) {
      return;
    } catch (...) {
      error = std::current_exception();
      decoder.reset();  // its stream is in an unknown state; the next block gets a fresh one
    }
    {
      std::lock_guard<std::mutex> lock(m_);
      u->error = error;
      u->done = true;
    }
    cv_.notify_all();
  }
}

void DecodeAhead::decode(Unit& u, StreamDecoder& decoder) {
  uint64_t pos = 0, block_end = 0;
  if (u.block != SIZE_MAX) {
    const BlockInfo& block = reader_.index().blocks[u.block];
    reader_.begin_block(decoder, u.block);
    pos = block.raw_start;
    block_end = block.raw_start + block.raw_size;
  }
  for (const Cut& c : u.cuts) {
    if (c.from == UINT64_MAX) {  // an empty entry
      push(u, Piece{std::make_unique<uint8_t[]>(1), 0, true, 0, c.span});
      continue;
    }
    decoder.skip(c.from - pos);
    pos = c.from;
    while (pos < c.to) {
      size_t n = size_t(std::min<uint64_t>(kPieceBytes, c.to - pos));
      Piece p;
      p.data = std::make_unique_for_overwrite<uint8_t[]>(n);
      p.size = n;
      decoder.read(p.data.get(), n);
      pos += n;
      // A block is verified as soon as its last byte is out, before the piece that ends it.
      if (pos == block_end) decoder.finish();
      p.last = c.ends_span && pos == c.to;
      p.span = c.span;
      push(u, std::move(p));
    }
  }
  if (u.broken) throw Error(YZ1_ERROR_CORRUPT, "entry runs past the data");
}

void DecodeAhead::push(Unit& u, Piece p) {
  std::unique_lock<std::mutex> lock(m_);
  // An empty queue always takes a piece, so a piece never waits for itself.
  cv_.wait(lock, [&] { return stop_ || u.ready.empty() || u.ready_bytes + p.size <= kMaxUnitBytes; });
  if (stop_) throw Stopped{};
  bool was_empty = u.ready.empty();
  u.ready_bytes += p.size;
  u.ready.push_back(std::move(p));
  lock.unlock();
  // Only a caller that found this queue empty can be waiting on it.
  if (was_empty) cv_.notify_all();
}

Piece DecodeAhead::next() {
  std::unique_lock<std::mutex> lock(m_);
  reading_ = true;
  for (;;) {
    if (current_ == units_.size()) throw std::logic_error("asked for data past the last entry");
    Unit& u = units_[current_];
    cv_.wait(lock, [&] { return !u.ready.empty() || u.done; });
    if (!u.ready.empty()) {
      Piece p = std::move(u.ready.front());
      u.ready.pop_front();
      bool was_full = u.ready_bytes + kPieceBytes > kMaxUnitBytes;
      u.ready_bytes -= p.size;
      if (p.span < want_) {  // the rest of a span passed over
        if (was_full) cv_.notify_all();
        continue;
      }
      lock.unlock();
      if (was_full) cv_.notify_all();
      crc_ = crc32_update(crc_, p.data.get(), p.size);
      p.crc = crc_;
      if (p.last) {
        crc_ = 0;
        ++want_;
        reading_ = false;
      }
      return p;
    }
    // The span wanted had data in the failed part of this unit.
    if (u.error && want_ <= u.last_span) std::rethrow_exception(u.error);
    ++current_;
  }
}

void DecodeAhead::skip_span() {
  if (!reading_) return;
  reading_ = false;
  crc_ = 0;
  ++want_;
}

}  // namespace yz1
