#include "crc.h"

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace yz1 {

namespace {

uint32_t crc32_table(uint32_t crc, const uint8_t* b, size_t n) {
  while (n > 0) {
    uInt step = n > (1u << 30) ? (1u << 30) : uInt(n);
    crc = uint32_t(::crc32(crc, b, step));
    b += step;
    n -= step;
  }
  return crc;
}

#if defined(__x86_64__)
// Folding by carry-less multiplication (four 128-bit lanes, then one), then a Barrett
// reduction; the constants are powers of x modulo the reflected polynomial 0x1DB710641.
// Works on the raw (not inverted) CRC; n is a multiple of 16 and at least 64.
#define YZ1_CLMUL __attribute__((target("pclmul,sse4.1")))
YZ1_CLMUL inline __m128i load(const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); }
YZ1_CLMUL inline __m128i fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

YZ1_CLMUL uint32_t crc32_fold(uint32_t crc, const uint8_t* p, size_t n) {
  __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(crc)));
  __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
  p += 64;
  n -= 64;
  const __m128i k12 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  while (n >= 64) {
    x1 = _mm_xor_si128(fold(x1, k12), load(p));
    x2 = _mm_xor_si128(fold(x2, k12), load(p + 16));
    x3 = _mm_xor_si128(fold(x3, k12), load(p + 32));
    x4 = _mm_xor_si128(fold(x4, k12), load(p + 48));
    p += 64;
    n -= 64;
  }
  const __m128i k34 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  x1 = _mm_xor_si128(fold(x1, k34), x2);
  x1 = _mm_xor_si128(fold(x1, k34), x3);
  x1 = _mm_xor_si128(fold(x1, k34), x4);
  while (n >= 16) {
    x1 = _mm_xor_si128(fold(x1, k34), load(p));
    p += 16;
    n -= 16;
  }
  // 128 -> 64 bits
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(k34, x1, 0x01));
  // 64 -> 32 bits
  const __m128i mask = _mm_set_epi32(0, 0, 0, -1);
  const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask), k5, 0x00), _mm_srli_si128(x1, 4));
  // Barrett reduction
  const __m128i poly = _mm_set_epi64x(0x1f7011641, 0x1db710641);
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask), poly, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, mask), poly, 0x00);
  return uint32_t(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

bool have_clmul() {
  static const bool yes = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return yes;
}
#endif

}  // namespace

uint32_t crc32_update(uint32_t crc, const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
#if defined(__x86_64__)
  if (n >= 64 && have_clmul()) {
    size_t bulk = n & ~size_t(15);
    crc = ~crc32_fold(~crc, b, bulk);
    b += bulk;
    n -= bulk;
  }
#endif
  return crc32_table(crc, b, n);
}

}  // namespace yz1
