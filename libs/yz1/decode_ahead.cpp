#include "decode_ahead.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "crc.h"

namespace yz1 {

namespace {
constexpr size_t kPieceBytes = 1 << 20;
// Bounds the decoded data waiting for the writer (and so the memory of a run).
constexpr size_t kMaxReadyBytes = 4 << 20;
constexpr size_t kMaxReadyPieces = 64;
}  // namespace

DecodeAhead::DecodeAhead(ArchiveReader& reader, std::vector<Span> spans)
    : reader_(reader), spans_(std::move(spans)), worker_([this] { work(); }) {}

DecodeAhead::~DecodeAhead() {
  {
    std::lock_guard<std::mutex> lock(m_);
    stop_ = true;
  }
  room_cv_.notify_all();
  worker_.join();
}

void DecodeAhead::work() {
  std::exception_ptr error;
  try {
    for (const Span& s : spans_) {
      reader_.seek(s.offset);
      uint64_t done = 0;
      uint32_t crc = 0;
      do {
        size_t n = size_t(std::min<uint64_t>(kPieceBytes, s.size - done));
        Piece p;
        p.data = std::make_unique_for_overwrite<uint8_t[]>(std::max<size_t>(n, 1));
        p.size = n;
        reader_.read(p.data.get(), n);
        crc = crc32_update(crc, p.data.get(), n);
        p.crc = crc;
        done += n;
        p.last = done == s.size;
        push(std::move(p));
      } while (done < s.size);
    }
  } catch (const Stopped&) {
  } catch (...) {
    error = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> lock(m_);
    error_ = error;
    finished_ = true;
  }
  ready_cv_.notify_one();
}

void DecodeAhead::push(Piece p) {
  size_t n = p.size;
  bool was_empty;
  {
    std::unique_lock<std::mutex> lock(m_);
    // An empty queue always takes a piece, so a piece never waits for itself.
    room_cv_.wait(lock, [&] {
      return stop_ || ready_.empty() || (ready_bytes_ + n <= kMaxReadyBytes && ready_.size() < kMaxReadyPieces);
    });
    if (stop_) throw Stopped{};
    was_empty = ready_.empty();
    ready_bytes_ += n;
    ready_.push_back(std::move(p));
  }
  // Only a writer that found the queue empty can be waiting.
  if (was_empty) ready_cv_.notify_one();
}

Piece DecodeAhead::next() {
  std::unique_lock<std::mutex> lock(m_);
  ready_cv_.wait(lock, [&] { return !ready_.empty() || finished_; });
  if (ready_.empty()) {
    if (error_) std::rethrow_exception(error_);
    throw std::logic_error("asked for data past the last entry");
  }
  Piece p = std::move(ready_.front());
  ready_.pop_front();
  ready_bytes_ -= p.size;
  lock.unlock();
  room_cv_.notify_one();
  return p;
}

}  // namespace yz1
