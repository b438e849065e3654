// Decodes the data of the entries being extracted on a worker thread, ahead of the calling
// thread that writes the files: reading, decryption, decompression and the checksum of each
// entry overlap with the writing. At most a few MiB wait in the queue. Progress messages and
// every file the extraction writes stay on the calling thread; the worker only reads the
// archive, which nobody else touches meanwhile.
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
};

class DecodeAhead {
 public:
  // Decodes the spans in order; the reader must be used by no one else until destruction.
  DecodeAhead(ArchiveReader& reader, std::vector<Span> spans);
  ~DecodeAhead();
  DecodeAhead(const DecodeAhead&) = delete;
  DecodeAhead& operator=(const DecodeAhead&) = delete;

  // The next piece; rethrows on the calling thread what decoding threw at this point.
  Piece next();

 private:
  struct Stopped {};

  void work();
  void push(Piece p);

  ArchiveReader& reader_;
  std::vector<Span> spans_;

  std::mutex m_;
  std::condition_variable ready_cv_;  // the writer waits here for a piece
  std::condition_variable room_cv_;   // the worker waits here for room in the queue
  std::deque<Piece> ready_;
  size_t ready_bytes_ = 0;
  bool stop_ = false;
  bool finished_ = false;  // the worker has queued everything it will
  std::exception_ptr error_;  // what stopped the worker, due after the queued pieces

  std::thread worker_;
};

}  // namespace yz1
