// Password protection: Argon2id key derivation, a password verifier, and chunked
// XChaCha20-Poly1305 secret streams bound to the archive and to the block they protect.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace yz1 {

constexpr size_t kSaltBytes = 16;
constexpr size_t kKeyBytes = 32;
constexpr size_t kVerifierBytes = 16;
constexpr size_t kStreamHeaderBytes = 24;
constexpr size_t kChunkTagBytes = 17;
constexpr size_t kChunkPlainBytes = 65536;
constexpr size_t kArchiveIdBytes = 16;

// Argon2id cost written into new archives (libsodium's "interactive" figures), and the largest
// cost a reader accepts, so a hostile header cannot demand unbounded memory or time.
constexpr uint64_t kDefaultOpsLimit = 2;
constexpr uint64_t kDefaultMemLimit = 64ull << 20;
// The lightest cost libsodium allows: for a password that is no secret anyway, such as one
// built into the program that opens the archive, where a costly derivation protects nothing.
constexpr uint64_t kLightOpsLimit = 1;
constexpr uint64_t kLightMemLimit = 8192;
constexpr uint64_t kMaxOpsLimit = 16;
constexpr uint64_t kMaxMemLimit = 128ull << 20;

struct Keys {
  uint8_t data[kKeyBytes];
  uint8_t verifier[kVerifierBytes];
};

void crypto_init();
void random_bytes(void* p, size_t n);
// Throws Error(YZ1_ERROR_ENOUGH_MEMORY) when the derivation cannot get its memory.
Keys derive_keys(std::string_view password, const uint8_t salt[kSaltBytes], uint64_t ops, uint64_t mem);
bool verifier_matches(const Keys& keys, const uint8_t stored[kVerifierBytes]);
void wipe(void* p, size_t n);

// Associated data of every chunk of one stream: archive id followed by the stream number.
std::vector<uint8_t> stream_ad(const uint8_t archive_id[kArchiveIdBytes], uint64_t stream_no);

class StreamSealer {
 public:
  // Writes the stream header into `header`.
  StreamSealer(const Keys& keys, std::vector<uint8_t> ad, uint8_t header[kStreamHeaderBytes]);
  ~StreamSealer();
  // Appends the sealed chunk (n + kChunkTagBytes bytes) to out.
  void seal(const uint8_t* plain, size_t n, bool final, std::vector<uint8_t>& out);

 private:
  alignas(16) uint8_t state_[64];
  std::vector<uint8_t> ad_;
};

class StreamOpener {
 public:
  // Returns false from open() on a forged or damaged chunk.
  StreamOpener(const Keys& keys, std::vector<uint8_t> ad, const uint8_t header[kStreamHeaderBytes]);
  ~StreamOpener();
  bool open(const uint8_t* sealed, size_t n, uint8_t* plain, size_t* plain_len, bool* final);

 private:
  alignas(16) uint8_t state_[64];
  std::vector<uint8_t> ad_;
};

}  // namespace yz1
