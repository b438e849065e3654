// Decodes the data of the entries being extracted on a worker thread, ahead of the calling
// thread that writes the files: decryption and decompression overlap with the writing. The
// worker reads the archive only through the calling thread, which serves those reads whenever
// it waits for data, so every system call stays on the calling thread. At most a few MiB wait
// in the queue.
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
#include "relay_source.h"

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
};

class DecodeAhead {
 public:
  // Decodes the spans in order; the reader must be used by no one else until destruction.
  DecodeAhead(ArchiveReader& reader, RelaySource& relay, std::vector<Span> spans);
  ~DecodeAhead();
  DecodeAhead(const DecodeAhead&) = delete;
  DecodeAhead& operator=(const DecodeAhead&) = delete;

  // The next piece; rethrows on the calling thread what decoding threw at this point.
  Piece next();

 private:
  class Remote : public Source {
   public:
    explicit Remote(DecodeAhead& owner) : owner_(owner) {}
    uint64_t size() const override { return owner_.relay_.inner().size(); }
    void read_at(uint64_t off, void* buf, size_t n) override { owner_.remote_read(off, buf, n); }

   private:
    DecodeAhead& owner_;
  };
  struct Stopped {};

  void work();
  void push(Piece p);
  void remote_read(uint64_t off, void* buf, size_t n);

  ArchiveReader& reader_;
  RelaySource& relay_;
  Remote remote_;
  std::vector<Span> spans_;

  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Piece> ready_;
  size_t ready_bytes_ = 0;
  bool stop_ = false;
  bool finished_ = false;  // the worker has queued everything it will
  std::exception_ptr error_;  // what stopped the worker, due after the queued pieces
  // One archive read the worker waits for.
  bool asked_ = false, answered_ = false;
  uint64_t ask_off_ = 0;
  void* ask_buf_ = nullptr;
  size_t ask_n_ = 0;
  std::exception_ptr answer_error_;

  std::thread worker_;
};

}  // namespace yz1
