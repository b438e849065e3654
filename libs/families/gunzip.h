// A gzip stream decoded here rather than by libarchive, whose gzip reader does not compare each
// member's CRC and length trailer with the data it gave: a changed byte there went unnoticed.
// zlib checks both at the end of every member.
#pragma once
#include <cstddef>
#include <functional>

#include <zlib.h>

namespace arcfam {

class Gunzip {
 public:
  // Hands out the next piece of the compressed file; 0 bytes at its end.
  using Pull = std::function<size_t(const unsigned char*& data)>;

  explicit Gunzip(Pull pull);
  ~Gunzip();
  Gunzip(const Gunzip&) = delete;
  Gunzip& operator=(const Gunzip&) = delete;

  static bool starts(const unsigned char* data, size_t n) { return n >= 2 && data[0] == 0x1F && data[1] == 0x8B; }

  // Decodes up to `room` bytes into out; 0 once the last member ended. Members follow each other
  // while the next bytes start one; anything else after a member ends the stream.
  // Error(ARC_ERROR_CORRUPT) for damaged data or a trailer that does not match it,
  // Error(ARC_ERROR_UNEXPECTED_EOF) when the file ends inside a member.
  size_t read(unsigned char* out, size_t room);
  // Decodes to the end, so that the last trailer is checked too.
  void finish();

 private:
  Pull pull_;
  z_stream z_{};
  bool between_members_ = true;
  bool ended_ = false;
};

}  // namespace arcfam
