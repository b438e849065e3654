#include "gunzip.h"

#include <new>
#include <string>

#include "codes.h"

namespace arcfam {

Gunzip::Gunzip(Pull pull) : pull_(std::move(pull)) {
  // 16 + window bits: the gzip wrapper only, its header parsed and its trailer verified.
  if (inflateInit2(&z_, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
}

Gunzip::~Gunzip() { inflateEnd(&z_); }

size_t Gunzip::read(unsigned char* out, size_t room) {
  z_.next_out = out;
  z_.avail_out = static_cast<uInt>(room);
  while (z_.avail_out > 0 && !ended_) {
    if (z_.avail_in == 0) {
      const unsigned char* data = nullptr;
      size_t n = pull_(data);
      if (n == 0) {
        if (between_members_) {
          ended_ = true;
          break;
        }
        throw Error(ARC_ERROR_UNEXPECTED_EOF, "gzip data truncated: the file ends inside a member");
      }
      z_.next_in = const_cast<unsigned char*>(data);
      z_.avail_in = static_cast<uInt>(n);
    }
    if (between_members_) {
      // Another member follows only when its magic does (a lone first byte at the end of a
      // piece is taken as one: its header is then checked by inflate).
      if (z_.next_in[0] != 0x1F || (z_.avail_in >= 2 && z_.next_in[1] != 0x8B)) {
        ended_ = true;
        break;
      }
      inflateReset(&z_);
      between_members_ = false;
    }
    int r = inflate(&z_, Z_NO_FLUSH);
    if (r == Z_STREAM_END) {
      between_members_ = true;
    } else if (r == Z_MEM_ERROR) {
      throw std::bad_alloc();
    } else if (r != Z_OK && !(r == Z_BUF_ERROR && z_.avail_in == 0)) {
      throw Error(ARC_ERROR_CORRUPT, std::string("damaged gzip data: ") + (z_.msg ? z_.msg : "cannot decode"));
    }
  }
  return room - z_.avail_out;
}

void Gunzip::finish() {
  unsigned char sink[65536];
  while (read(sink, sizeof sink) > 0) {
  }
}

}  // namespace arcfam
