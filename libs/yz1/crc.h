// CRC-32 (the ZIP/PNG polynomial), as the archive stores it for entries, blocks and headers.
#pragma once
#include <cstddef>
#include <cstdint>

namespace yz1 {

// Continues crc (0 to start) over n bytes. Fast (the CRC of every extracted byte is on the
// extraction's critical path): bench/crc compares it with zlib's.
uint32_t crc32_update(uint32_t crc, const void* p, size_t n);

}  // namespace yz1
