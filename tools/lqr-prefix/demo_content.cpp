/*
 * Makes demo file contents that are the same for the same seed, look and size. generated seeds
 * Random from the seed string and lets the writer for the look append data until the size is
 * reached, then cuts the result to exactly that size. byte_sum and settle_sum work as a pair:
 * settle_sum appends padding so that byte_sum afterwards gives the asked value.
 */
#include "demo_content.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace lqr_prefix::demo {
namespace {

// xorshift64*: fast, and the same sequence for the same seed on every machine.
class Random {
 public:
  // Hashes the seed into the state; a zero state would stay zero under the shifts, so it becomes
  // 1.
  explicit Random(const std::string& seed) {
    uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a of the seed
    for (unsigned char c : seed) h = (h ^ c) * 0x100000001b3ull;
    state_ = h ? h : 1;
  }
  uint64_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }
  size_t below(size_t n) { return static_cast<size_t>(next() % n); }
  // Bytes without structure, eight at a time (written in place: this makes most of the data).
  void noise(std::string& out, size_t n) {
    size_t at = out.size();
    // Resizes once, then each next() fills eight bytes; the last n % 8 bytes take one next() each.
    out.resize(at + n);
    char* p = out.data() + at;
    for (; n >= 8; n -= 8, p += 8) {
      uint64_t v = next();
      std::memcpy(p, &v, 8);
    }
    for (; n > 0; --n) *p++ = static_cast<char>(next());
  }

 private:
  uint64_t state_;
};

const char* const kWords[] = {"Lumo", "Ray", "Q", "image", "exposure", "detector", "calibration", "patient",
                              "study", "series", "window", "level", "DICOM", "export", "print", "settings",
                              "device", "section", "language", "error", "Cannot", "open", "file", "the"};

void words(Random& r, std::string& out, size_t n) {
  size_t end = out.size() + n;
  while (out.size() < end) {
    out += kWords[r.below(std::size(kWords))];
    // About one separator in six is a NUL. The resize may cut the last word, so exactly n bytes
    // are added.
    out += r.below(6) == 0 ? '\0' : ' ';
  }
  out.resize(end);
}

// Machine code has a skewed byte distribution: a few opcodes and small operands dominate.
void code(Random& r, std::string& out, size_t n) {
  static const unsigned char common[] = {0x8B, 0x89, 0x48, 0x83, 0xE8, 0xFF, 0x00, 0x0F, 0x85, 0x84, 0x74, 0x75,
                                         0xC3, 0x55, 0x8D, 0x45, 0x4C, 0x24, 0x08, 0x10, 0x01, 0x33, 0xC0, 0x50};
  size_t at = out.size();
  r.noise(out, n);
  for (char* p = out.data() + at, *end = out.data() + out.size(); p < end; ++p) {
    unsigned b = static_cast<unsigned char>(*p);
    // Bytes below 160, about 62% of them, become one of the common bytes; the rest stay random.
    if (b < 160) *p = static_cast<char>(common[b % std::size(common)]);
  }
}

void program(Random& r, std::string& out, size_t size) {
  out = "MZ";
  out.resize(0x40, '\0');
  out += "This program cannot be run in DOS mode.\r\r\n$";
  out.resize(0x80, '\0');
  // A DOS header up to 0x40, the stub text, zeros up to 0x80, then the PE signature. The chunks
  // after it are half code, a quarter zero runs and a quarter words, each no longer than what is
  // left.
  out += std::string("PE\0\0", 4);
  while (out.size() < size) {
    size_t left = size - out.size();
    switch (r.below(4)) {
      case 0:
      case 1: code(r, out, std::min(left, 4096 + r.below(60000))); break;
      case 2: out.append(std::min(left, 512 + r.below(6000)), '\0'); break;
      default: words(r, out, std::min(left, 256 + r.below(3000))); break;
    }
  }
}

void document(Random& r, std::string& out, size_t size) {
  out = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
  for (int object = 1; out.size() < size; ++object) {
    size_t left = size - out.size();
    std::string head = std::to_string(object) + " 0 obj\n";
    // Every third object is a page of words; the others are noise streams whose /Length equals the
    // bytes written.
    if (object % 3 == 0) {
      out += head + "<< /Type /Page /Contents (";
      words(r, out, std::min(left, 200 + r.below(800)));
      out += ") >>\nendobj\n";
    } else {
      size_t length = std::min(left, 20000 + r.below(200000));
      out += head + "<< /Length " + std::to_string(length) + " /Filter /FlateDecode >>\nstream\n";
      r.noise(out, length);
      out += "\nendstream\nendobj\n";
    }
  }
  // Cuts off the last object's closing text where it runs past size.
  out.resize(size);
}

void picture(Random& r, std::string& out, size_t size) {
  out = std::string("\0\0\1\0\1\0\x20\x20\0\0\1\0\x20\0", 14);
  r.noise(out, size > out.size() ? size - out.size() : 0);
  out.resize(size);
}

}  // namespace

std::string generated(const std::string& seed, Look look, size_t size) {
  Random r(seed);
  std::string out;
  out.reserve(size + 64);
  switch (look) {
    case Look::Program: program(r, out, size); break;
    case Look::Document: document(r, out, size); break;
    case Look::Picture: picture(r, out, size); break;
  }
  // Writers can run past size, as program's 0x84-byte header does for small sizes; this cuts back
  // to exactly size.
  out.resize(size);
  return out;
}

unsigned byte_sum(const std::string& bytes) {
  uint64_t total = 0;
  for (unsigned char c : bytes)
    if (c != 0xFF) total += c;
  // Sums the bytes other than 0xFF and folds the total into 1..0xFFFF, giving 0 only when nothing
  // was counted: a total of 0xFFFF stays 0xFFFF, and 0x10000 gives 1.
  return total == 0 ? 0 : static_cast<unsigned>((total - 1) % 0xFFFF + 1);
}

void settle_sum(std::string& bytes, unsigned sum) {
  unsigned now = byte_sum(bytes) % 0xFFFF;
  unsigned rest = (sum % 0xFFFF + 0xFFFF - now) % 0xFFFF;
  if (rest == 0 && byte_sum(bytes) == 0) rest = 0xFFFF;  // nothing counted yet: sum itself
  // Pads with 0xFE, the largest byte that byte_sum counts. Going from a sum of 0x1000 to 0x1200,
  // rest is 512, which gives two 0xFE bytes and a 0x04.
  for (; rest >= 0xFE; rest -= 0xFE) bytes += '\xFE';
  if (rest) bytes += static_cast<char>(rest);
}

}  // namespace lqr_prefix::demo
