#include "decode_ahead.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace yz1 {

namespace {
constexpr size_t kPieceBytes = 1 << 20;
// Bounds the decoded data waiting for the writer (and so the memory of a run).
constexpr size_t kMaxReadyBytes = 4 << 20;
constexpr size_t kMaxReadyPieces = 64;
}  // namespace

DecodeAhead::DecodeAhead(ArchiveReader& reader, RelaySource& relay, std::vector<Span> spans)
    : reader_(reader), relay_(relay), remote_(*this), spans_(std::move(spans)) {
  relay_.route(&remote_);
  try {
    worker_ = std::thread([this] { work(); });
  } catch (...) {
    relay_.route(nullptr);
    throw;
  }
}

DecodeAhead::~DecodeAhead() {
  {
    std::lock_guard<std::mutex> lock(m_);
    stop_ = true;
  }
  cv_.notify_all();
  worker_.join();
  relay_.route(nullptr);
}

void DecodeAhead::work() {
  std::exception_ptr error;
  try {
    for (const Span& s : spans_) {
      reader_.seek(s.offset);
      uint64_t done = 0;
      do {
        size_t n = size_t(std::min<uint64_t>(kPieceBytes, s.size - done));
        Piece p;
        p.data = std::make_unique_for_overwrite<uint8_t[]>(std::max<size_t>(n, 1));
        p.size = n;
        reader_.read(p.data.get(), n);
        done += n;
        p.last = done == s.size;
        push(std::move(p));
      } while (done < s.size);
    }
  } catch (const Stopped&) {
  } catch (...) {
    error = std::current_exception();
  }
  std::lock_guard<std::mutex> lock(m_);
  error_ = error;
  finished_ = true;
  cv_.notify_all();
}

void DecodeAhead::push(Piece p) {
  std::unique_lock<std::mutex> lock(m_);
  size_t n = p.size;
  // An empty queue always takes a piece, so a piece never waits for itself.
  cv_.wait(lock, [&] {
    return stop_ || ready_.empty() || (ready_bytes_ + n <= kMaxReadyBytes && ready_.size() < kMaxReadyPieces);
  });
  if (stop_) throw Stopped{};
  ready_bytes_ += n;
  ready_.push_back(std::move(p));
  cv_.notify_all();
}

void DecodeAhead::remote_read(uint64_t off, void* buf, size_t n) {
  std::unique_lock<std::mutex> lock(m_);
  if (stop_) throw Stopped{};
  asked_ = true;
  answered_ = false;
  ask_off_ = off;
  ask_buf_ = buf;
  ask_n_ = n;
  answer_error_ = nullptr;
  cv_.notify_all();
  cv_.wait(lock, [&] { return answered_ || stop_; });
  if (!answered_) throw Stopped{};
  answered_ = false;
  if (answer_error_) std::rethrow_exception(std::exchange(answer_error_, nullptr));
}

Piece DecodeAhead::next() {
  std::unique_lock<std::mutex> lock(m_);
  for (;;) {
    if (asked_) {
      // The worker is blocked until answered, so its buffer is ours meanwhile.
      asked_ = false;
      uint64_t off = ask_off_;
      void* buf = ask_buf_;
      size_t n = ask_n_;
      lock.unlock();
      std::exception_ptr error;
      try {
        relay_.inner().read_at(off, buf, n);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      answer_error_ = error;
      answered_ = true;
      cv_.notify_all();
      continue;
    }
    if (!ready_.empty()) {
      Piece p = std::move(ready_.front());
      ready_.pop_front();
      ready_bytes_ -= p.size;
      cv_.notify_all();
      return p;
    }
    if (error_) std::rethrow_exception(error_);
    if (finished_) throw std::logic_error("asked for data past the last entry");
    cv_.wait(lock);
  }
}

}  // namespace yz1
