/*
 * Locates the archive at the start of the source or behind a stub, reads and checks its header,
 * and loads the index, decrypting with derived keys when the archive is protected. seek and read
 * then move one decoder through the data stream. The decoder is inside at most one block at a
 * time, and block_ set to SIZE_MAX means none is open. Each block is finished as its last byte is
 * read, so its checks run before the next block begins.
 */
#include "reader.h"

#include <algorithm>
#include <cstring>

#include "bytes.h"
#include "codes.h"
#include "errors.h"

namespace yz1 {

namespace {

bool magic_at(Source& src, uint64_t off) {
  uint8_t m[sizeof kMagic];
  if (off > src.size() || src.size() - off < sizeof m) return false;
  src.read_at(off, m, sizeof m);
  return std::memcmp(m, kMagic, sizeof m) == 0;
}

// A self-extracting file is a stub, the archive, and the archive's length (4 bytes, big-endian).
std::optional<uint64_t> find_behind_stub(Source& src) {
  if (src.size() < kFixedHeaderBytes + 4) return std::nullopt;
  uint8_t t[4];
  src.read_at(src.size() - 4, t, 4);
  // The length is read big-endian: trailing bytes 00 00 01 00 give 256, so the archive starts 260
  // bytes before the end.
  uint64_t len = uint64_t(t[0]) << 24 | uint64_t(t[1]) << 16 | uint64_t(t[2]) << 8 | t[3];
  if (len > src.size() - 4) return std::nullopt;
  uint64_t base = src.size() - 4 - len;
  // A base of 0 is rejected here, since an archive at the start was already tested.
  if (base == 0 || !magic_at(src, base)) return std::nullopt;
  return base;
}

}  // namespace

ArchiveReader::ArchiveReader(Source& src, IndexLoad when) : src_(src) {
  if (magic_at(src, 0)) {
    base_ = 0;
  } else if (auto b = find_behind_stub(src)) {
    base_ = *b;
  } else {
    // A file cut inside the magic still starts like one.
    uint8_t m[sizeof kMagic] = {};
    // Up to the magic's length is read: a shorter file that matches the magic's first bytes counts
    // as truncated, and an empty file as not an archive.
    size_t n = size_t(std::min<uint64_t>(src.size(), sizeof m));
    src.read_at(0, m, n);
    if (n > 0 && n < sizeof m && std::memcmp(m, kMagic, n) == 0)
      throw Error(YZ1_ERROR_UNEXPECTED_EOF, "archive truncated");
    throw Error(YZ1_ERROR_NOT_ARC_FILE, "not a Yz1 archive");
  }
  decoder_ = std::make_unique<StreamDecoder>(src, base_);
  uint64_t avail = src.size() - base_;
  // The first 16 bytes tell the header's size; only then is the whole header read.
  uint8_t head[16];
  if (avail < sizeof head) throw Error(YZ1_ERROR_UNEXPECTED_EOF, "archive truncated");
  src.read_at(base_, head, sizeof head);
  size_t hsize = peek_header_size(head, sizeof head);
  if (avail < hsize) throw Error(YZ1_ERROR_UNEXPECTED_EOF, "archive truncated");
  std::vector<uint8_t> bytes(hsize);
  src.read_at(base_, bytes.data(), hsize);
  header_ = decode_header(bytes.data(), bytes.size());
  if (avail < header_.archive_length) throw Error(YZ1_ERROR_UNEXPECTED_EOF, "archive truncated");
  // A protected archive waits for unlock(), which has the keys.
  if (!header_.encrypted() && when == IndexLoad::Now) load_index();
}

ArchiveReader::~ArchiveReader() {
  if (keys_) wipe(&*keys_, sizeof *keys_);
}

void ArchiveReader::unlock(std::string_view password) {
  // Once the index is loaded, later calls do nothing, whatever password they pass.
  if (index_) return;
  if (!header_.encrypted()) {
    load_index();
    return;
  }
  check_limits();
  Keys k = derive_keys(password, header_.salt, header_.ops_limit, header_.mem_limit);
  if (!verifier_matches(k, header_.verifier)) {
    wipe(&k, sizeof k);
    throw Error(YZ1_ERROR_PASSWORD, "wrong password");
  }
  // The keys are kept for decoding blocks, and the local copy is wiped.
  keys_ = k;
  wipe(&k, sizeof k);
  load_index();
}

// Limits on what a header may ask of this reader; beyond them the archive is refused as
// unsupported, not as damaged.
void ArchiveReader::check_limits() const {
  if (header_.index_raw > kMaxIndexRaw) throw Error(YZ1_ERROR_NOT_SUPPORT, "archive index too large");
  if (header_.encrypted() && (header_.ops_limit < 1 || header_.ops_limit > kMaxOpsLimit ||
                              header_.mem_limit < 8192 || header_.mem_limit > kMaxMemLimit))
    throw Error(YZ1_ERROR_NOT_SUPPORT, "archive asks for a key derivation beyond this reader's limits");
}

void ArchiveReader::load_index() {
  check_limits();
  BlockInfo ib;
  ib.offset = header_.index_offset;
  ib.stored_size = header_.index_stored;
  ib.raw_size = header_.index_raw;
  ib.stored_crc = header_.index_crc;
  ib.method = header_.index_method;
  std::vector<uint8_t> raw(size_t(header_.index_raw));
  decoder_->begin(ib, keys_ ? &*keys_ : nullptr, header_.archive_id, kIndexStream);
  decoder_->read(raw.data(), raw.size());
  decoder_->finish();
  // The header's encoded size is computed again and passed, with the index offset, to
  // decode_index.
  size_t hsize = encode_header(header_).size();
  index_ = decode_index(raw.data(), raw.size(), hsize, header_.index_offset);
  // Loading the index used the decoder, so no data block is open afterwards.
  block_ = SIZE_MAX;
}

void ArchiveReader::begin_block(StreamDecoder& decoder, size_t b) const {
  decoder.begin(index_->blocks[b], keys_ ? &*keys_ : nullptr, header_.archive_id, b);
}

void ArchiveReader::open_block(size_t b) {
  begin_block(*decoder_, b);
  block_ = b;
  pos_ = index_->blocks[b].raw_start;
}

void ArchiveReader::seek(uint64_t off) {
  const auto& blocks = index_->blocks;
  // Seeking to the end of the data opens no block; a read from there throws.
  if (off == index_->total_raw) {
    block_ = SIZE_MAX;
    pos_ = off;
    return;
  }
  // A forward seek inside the open block decodes and discards the bytes in between.
  if (block_ != SIZE_MAX && off >= pos_ && off < blocks[block_].raw_start + blocks[block_].raw_size) {
    decoder_->skip(off - pos_);
    pos_ = off;
    return;
  }
  // upper_bound finds the first block starting after off, and the block before it holds off: with
  // starts 0, 100 and 250, offset 120 gives block 1.
  auto it = std::upper_bound(blocks.begin(), blocks.end(), off,
                             [](uint64_t o, const BlockInfo& b) { return o < b.raw_start; });
  size_t b = size_t(it - blocks.begin()) - 1;
  open_block(b);
  decoder_->skip(off - pos_);
  pos_ = off;
}

void ArchiveReader::read(uint8_t* p, size_t n) {
  const auto& blocks = index_->blocks;
  while (n > 0) {
    // After a block was finished, the next read reopens at pos_ through seek, which lands in the
    // following block.
    if (block_ == SIZE_MAX) {
      seek(pos_);
      if (block_ == SIZE_MAX) throw Error(YZ1_ERROR_CORRUPT, "entry runs past the data");
    }
    uint64_t end = blocks[block_].raw_start + blocks[block_].raw_size;
    size_t take = size_t(std::min<uint64_t>(n, end - pos_));
    decoder_->read(p, take);
    p += take;
    n -= take;
    pos_ += take;
    // Finishing a block as soon as its last byte is read verifies it before the caller commits.
    if (pos_ == end) {
      decoder_->finish();
      block_ = SIZE_MAX;
    }
  }
}

}  // namespace yz1
