// Contents of the demo's files: deterministic (the same bytes on every run, from a seed), of
// realistic sizes, quick to make.
#pragma once
#include <cstddef>
#include <string>

namespace lqr_prefix::demo {

// What a generated file looks like, which decides how well it compresses.
enum class Look {
  Program,  // an executable: a header, code-like bytes, tables of zeros, strings
  Document, // a PDF manual: text objects around compressed (incompressible) streams
  Picture,  // an icon or image: small header, mostly compressed pixel data
};

// `size` bytes of the look, derived from `seed` alone.
std::string generated(const std::string& seed, Look look, size_t size);

// The updater's checksum of the bytes: 0xFF bytes left out, the sum folded into 16 bits.
unsigned byte_sum(const std::string& bytes);

// Appends a few bytes so that byte_sum(bytes) becomes `sum` (1 to 0xFFFF).
void settle_sum(std::string& bytes, unsigned sum);

}  // namespace lqr_prefix::demo
