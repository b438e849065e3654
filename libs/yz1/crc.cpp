#include "crc.h"

#include <libdeflate.h>

namespace yz1 {

// libdeflate picks the widest carry-less-multiplication routine the processor has at run time.
uint32_t crc32_update(uint32_t crc, const void* p, size_t n) { return libdeflate_crc32(crc, p, n); }

}  // namespace yz1
