// Byte streams the format works over: a random-access source for reading archives and an
// appending sink (with patching of already written bytes) for writing them. The library binds
// them to files; tests bind them to memory.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "codes.h"
#include "errors.h"

namespace yz1 {

class Source {
 public:
  virtual ~Source() = default;
  virtual uint64_t size() const = 0;
  // Reads exactly n bytes at off; throws Error on a read failure or past the end. Several
  // threads may read at once.
  virtual void read_at(uint64_t off, void* buf, size_t n) = 0;
};

class Sink {
 public:
  virtual ~Sink() = default;
  virtual void write(const void* p, size_t n) = 0;
  virtual void patch(uint64_t off, const void* p, size_t n) = 0;
  virtual uint64_t position() const = 0;
};

class MemorySource : public Source {
 public:
  explicit MemorySource(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  uint64_t size() const override { return bytes_.size(); }
  void read_at(uint64_t off, void* buf, size_t n) override {
    if (off > bytes_.size() || n > bytes_.size() - off) throw Error(YZ1_ERROR_UNEXPECTED_EOF, "read past the end");
    if (n) std::memcpy(buf, bytes_.data() + off, n);
  }

 private:
  const std::vector<uint8_t>& bytes_;
};

class MemorySink : public Sink {
 public:
  void write(const void* p, size_t n) override {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
  void patch(uint64_t off, const void* p, size_t n) override { std::memcpy(bytes.data() + off, p, n); }
  uint64_t position() const override { return bytes.size(); }
  std::vector<uint8_t> bytes;
};

}  // namespace yz1
