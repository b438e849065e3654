// A source that normally reads straight from the archive file, and can be routed for a while
// through another source: a decoding thread reads this way while the calling thread, which owns
// every system call, serves those reads.
#pragma once
#include "io.h"

namespace yz1 {

class RelaySource : public Source {
 public:
  explicit RelaySource(Source& inner) : inner_(inner) {}
  uint64_t size() const override { return inner_.size(); }
  void read_at(uint64_t off, void* buf, size_t n) override {
    if (route_)
      route_->read_at(off, buf, n);
    else
      inner_.read_at(off, buf, n);
  }
  Source& inner() { return inner_; }
  // Set before the decoding thread starts and cleared after it ended.
  void route(Source* via) { route_ = via; }

 private:
  Source& inner_;
  Source* route_ = nullptr;
};

}  // namespace yz1
