/*
 * Wraps libsodium for password-protected archives. derive_keys turns a password and salt into an
 * Argon2id master key and splits it into a data key and a verifier. StreamSealer and StreamOpener
 * then seal and open data as a chunked XChaCha20-Poly1305 secret stream keyed by the data key.
 * Every function that uses libsodium calls crypto_init first, so the library starts once per
 * process before any of its functions run. Each chunk's associated data comes from stream_ad, so a
 * chunk only opens in the stream it was sealed for.
 */
#include "crypto.h"

#include <sodium.h>

#include <cstring>
#include <mutex>

#include "bytes.h"
#include "codes.h"
#include "errors.h"

namespace yz1 {

// The libsodium state lives in the classes' 64-byte state_ arrays, and the header's sizes must
// equal libsodium's, so a mismatch stops the build instead of overrunning a buffer.
static_assert(sizeof(crypto_secretstream_xchacha20poly1305_state) <= 64);
static_assert(crypto_secretstream_xchacha20poly1305_HEADERBYTES == kStreamHeaderBytes);
static_assert(crypto_secretstream_xchacha20poly1305_ABYTES == kChunkTagBytes);
static_assert(crypto_secretstream_xchacha20poly1305_KEYBYTES == kKeyBytes);

namespace {
// The array holds exactly crypto_kdf_CONTEXTBYTES characters plus the terminator, so a longer
// context fails to compile; changing it or the ids below changes every derived key.
constexpr char kKdfContext[crypto_kdf_CONTEXTBYTES + 1] = "Yz1arcv1";
constexpr uint64_t kDataKeyId = 1;
constexpr uint64_t kVerifierId = 2;

crypto_secretstream_xchacha20poly1305_state* as_state(uint8_t* p) {
  return reinterpret_cast<crypto_secretstream_xchacha20poly1305_state*>(p);
}
}  // namespace

void crypto_init() {
  static std::once_flag once;
  // If sodium_init fails, the throw leaves the once_flag unset, so a later call tries again.
  std::call_once(once, [] {
    if (sodium_init() < 0) throw Error(YZ1_ERROR_ENOUGH_MEMORY, "cryptography library failed to start");
  });
}

void random_bytes(void* p, size_t n) {
  crypto_init();
  randombytes_buf(p, n);
}

Keys derive_keys(std::string_view password, const uint8_t salt[kSaltBytes], uint64_t ops, uint64_t mem) {
  crypto_init();
  uint8_t master[kKeyBytes];
  // Any failure of the derivation is reported as lack of memory.
  if (crypto_pwhash(master, sizeof master, password.data(), password.size(), salt, ops, size_t(mem),
                    crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw Error(YZ1_ERROR_ENOUGH_MEMORY, "not enough memory for the key derivation");
  Keys k;
  // Two subkeys with distinct ids, so the stored verifier lets a reader reject a wrong password
  // without being the key that decrypts data.
  crypto_kdf_derive_from_key(k.data, sizeof k.data, kDataKeyId, kKdfContext, master);
  crypto_kdf_derive_from_key(k.verifier, sizeof k.verifier, kVerifierId, kKdfContext, master);
  sodium_memzero(master, sizeof master);
  return k;
}

bool verifier_matches(const Keys& keys, const uint8_t stored[kVerifierBytes]) {
  // sodium_memcmp takes the same time wherever the bytes differ.
  return sodium_memcmp(keys.verifier, stored, kVerifierBytes) == 0;
}

void wipe(void* p, size_t n) { sodium_memzero(p, n); }

std::vector<uint8_t> stream_ad(const uint8_t archive_id[kArchiveIdBytes], uint64_t stream_no) {
  std::vector<uint8_t> ad(archive_id, archive_id + kArchiveIdBytes);
  put_u64(ad, stream_no);
  return ad;
}

StreamSealer::StreamSealer(const Keys& keys, std::vector<uint8_t> ad, uint8_t header[kStreamHeaderBytes])
    : ad_(std::move(ad)) {
  crypto_init();
  crypto_secretstream_xchacha20poly1305_init_push(as_state(state_), header, keys.data);
}

StreamSealer::~StreamSealer() { sodium_memzero(state_, sizeof state_); }

void StreamSealer::seal(const uint8_t* plain, size_t n, bool final, std::vector<uint8_t>& out) {
  size_t at = out.size();
  // Room for the longest result comes first; the push writes n + kChunkTagBytes bytes at the old
  // end, and the resize after it trims to the length it reported.
  out.resize(at + n + kChunkTagBytes);
  unsigned long long len = 0;
  crypto_secretstream_xchacha20poly1305_push(
      as_state(state_), out.data() + at, &len, plain, n, ad_.data(), ad_.size(),
      final ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
  out.resize(at + size_t(len));
}

StreamOpener::StreamOpener(const Keys& keys, std::vector<uint8_t> ad, const uint8_t header[kStreamHeaderBytes])
    : ad_(std::move(ad)) {
  crypto_init();
  // Fails only for a malformed header, which the first chunk then reports as damaged.
  if (crypto_secretstream_xchacha20poly1305_init_pull(as_state(state_), header, keys.data) != 0)
    std::memset(state_, 0, sizeof state_);
}

StreamOpener::~StreamOpener() { sodium_memzero(state_, sizeof state_); }

bool StreamOpener::open(const uint8_t* sealed, size_t n, uint8_t* plain, size_t* plain_len, bool* final) {
  // Anything shorter than a tag cannot be a chunk; plain must have room for n - kChunkTagBytes
  // bytes.
  if (n < kChunkTagBytes) return false;
  unsigned long long len = 0;
  unsigned char tag = 0;
  if (crypto_secretstream_xchacha20poly1305_pull(as_state(state_), plain, &len, &tag, sealed, n, ad_.data(),
                                                 ad_.size()) != 0)
    return false;
  *plain_len = size_t(len);
  *final = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
  return true;
}

}  // namespace yz1
