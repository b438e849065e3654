// CRC-32 (the ZIP/PNG polynomial), as the archive stores it for entries, blocks and headers.
#pragma once
#include <zlib.h>

#include <cstddef>
#include <cstdint>

namespace yz1 {

inline uint32_t crc32_update(uint32_t crc, const void* p, size_t n) {
  const auto* b = static_cast<const Bytef*>(p);
  while (n > 0) {
    uInt step = n > (1u << 30) ? (1u << 30) : uInt(n);
    crc = uint32_t(::crc32(crc, b, step));
    b += step;
    n -= step;
  }
  return crc;
}

}  // namespace yz1
