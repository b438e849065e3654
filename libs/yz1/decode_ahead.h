// Decodes the data of the entries being extracted on worker threads, ahead of the calling
// thread that writes the files. Blocks are independent streams, so two workers decode two
// blocks at once while the caller writes what came out of an earlier one; the pieces still
// reach the caller in order. Each worker holds at most a bounded amount of decoded data, so
// memory stays bounded whatever the archive's size. Progress messages and every file the
// extraction writes stay on the calling thread; the workers only read the archive.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "reader.h"

namespace yz1 {

struct Span {
  uint64_t offset;
  uint64_t size;
};

// A piece of one entry's data, in order; the last piece of an entry comes after every check of
// its data (the block checksum when the entry ends a block) has passed.
struct Piece {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;
  bool last = false;
  uint32_t crc = 0;  // CRC-32 of the entry's data up to and including this piece
  size_t span = 0;   // index of the span (entry) it belongs to
};

class DecodeAhead {
 public:
  // Decodes the spans in order with up to `workers` threads (0: as the machine suggests).
  // The reader's index, keys and source are shared read-only until destruction.
  DecodeAhead(const ArchiveReader& reader, std::vector<Span> spans, unsigned workers = 0);
  ~DecodeAhead();
  DecodeAhead(const DecodeAhead&) = delete;
  DecodeAhead& operator=(const DecodeAhead&) = delete;

  // The next piece; rethrows on the calling thread what decoding threw at this point. A block
  // that fails damages only the spans with data in it: after skip_span() the caller goes on
  // with the next span, and next() throws again while spans of the failed block remain.
  Piece next();
  // Passes over what is left of the span being read (nothing when its last piece came).
  void skip_span();

 private:
  // The part of one span that lies in one block (raw data-stream offsets).
  struct Cut {
    uint64_t from, to;
    bool ends_span;
    size_t span;
  };
  // One block's worth of work: its cuts, in increasing order, and what came out of them.
  struct Unit {
    size_t block = SIZE_MAX;  // SIZE_MAX: nothing to decode (empty entries, or a broken span)
    bool broken = false;      // a span runs past the archive's data
    size_t last_span = 0;     // the last span with data in this unit
    std::vector<Cut> cuts;
    std::deque<Piece> ready;
    size_t ready_bytes = 0;
    bool done = false;
    std::exception_ptr error;  // due after the ready pieces
  };
  struct Stopped {};

  void plan(std::vector<Span> spans);
  void work();
  void decode(Unit& u, StreamDecoder& decoder);
  void push(Unit& u, Piece p);

  const ArchiveReader& reader_;
  std::deque<Unit> units_;  // complete before the workers start

  std::mutex m_;
  std::condition_variable cv_;
  size_t taken_ = 0;    // units handed to workers
  size_t current_ = 0;  // unit the caller reads from
  bool stop_ = false;
  // The caller's side (caller's thread only): the span it reads, whether it has begun it, and
  // the running CRC of its data.
  size_t want_ = 0;
  bool reading_ = false;
  uint32_t crc_ = 0;

  std::vector<std::thread> workers_;
};

}  // namespace yz1
