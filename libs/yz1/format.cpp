/*
 * Turns a Header and an Index into their byte form and back. encode_header writes the fixed part,
 * then tagged fields (encryption only when the flag says so, then creator), patches the total size
 * in at byte 12 and ends with a CRC-32 of all bytes before it; decode_header checks that size and
 * CRC before it reads anything else. decode_index reads block records and then entry records, each
 * prefixed by its own length, and holds every offset to the data area and to the records before
 * it. Both decoders skip unknown tagged fields unless they carry kFieldCritical.
 */
#include "format.h"

#include <cstring>

#include "bytes.h"
#include "codes.h"
#include "crc.h"
#include "errors.h"

namespace yz1 {

namespace {

// Layout of one field: type, flags, a 32-bit length, then that many bytes; read_fields reads the
// same four parts back.
void put_field(std::vector<uint8_t>& out, uint16_t type, uint16_t flags, const std::vector<uint8_t>& data) {
  put_u16(out, type);
  put_u16(out, flags);
  put_u32(out, uint32_t(data.size()));
  put_bytes(out, data.data(), data.size());
}

// Walks the tagged fields in c; known ones go to `known`, unknown critical ones make the
// archive unreadable, unknown others are skipped.
template <typename Fn>
void read_fields(Cursor& c, Fn known) {
  while (c.left() > 0) {
    uint16_t type = c.u16();
    uint16_t flags = c.u16();
    uint32_t len = c.u32();
    const uint8_t* data = c.take(len);
    // known runs first, so a field it recognises is accepted even when flagged critical; only an
    // unknown critical field throws.
    if (!known(type, data, len) && (flags & kFieldCritical))
      throw Error(YZ1_ERROR_VERSION, "archive uses a feature of a newer version");
  }
}

// Kdf, cipher, reserved u16, chunk size and the two limits take 24 bytes; salt and verifier
// follow.
constexpr size_t kEncryptionFieldBytes = 56;
// 8+8+8+4+1+3: offset, the two sizes, CRC, method and padding, not counting the 4-byte length
// prefix.
constexpr size_t kBlockFixedBytes = 32;
// 1+1+2+4+8+8+4+2+2+8+8+8 bytes before the name, not counting the length prefix.
constexpr size_t kEntryFixedBytes = 56;

}  // namespace

std::vector<uint8_t> encode_header(const Header& h) {
  std::vector<uint8_t> out;
  put_bytes(out, kMagic, sizeof kMagic);
  put_u16(out, kVersionMajor);
  put_u16(out, h.minor);
  put_u32(out, 0);  // header size, filled below
  put_u32(out, h.flags);
  put_u8(out, h.index_method);
  put_bytes(out, "\0\0\0", 3);
  put_u64(out, h.archive_length);
  put_u64(out, h.index_offset);
  put_u64(out, h.index_stored);
  put_u64(out, h.index_raw);
  put_u32(out, h.index_crc);
  put_u32(out, 0);
  put_bytes(out, h.archive_id, sizeof h.archive_id);
  if (h.encrypted()) {
    std::vector<uint8_t> f;
    put_u8(f, kKdfArgon2id13);
    put_u8(f, kCipherSecretStream);
    put_u16(f, 0);
    put_u32(f, uint32_t(kChunkPlainBytes));
    put_u64(f, h.ops_limit);
    put_u64(f, h.mem_limit);
    put_bytes(f, h.salt, sizeof h.salt);
    put_bytes(f, h.verifier, sizeof h.verifier);
    put_field(out, kFieldEncryption, kFieldCritical, f);
  }
  std::vector<uint8_t> creator;
  put_u32(creator, h.level);
  put_u32(creator, h.block_size);
  put_field(out, kFieldCreator, 0, creator);
  // Byte 12 follows the 8 magic bytes and the two 16-bit versions; the +4 counts the CRC appended
  // next.
  store_u32(out.data() + 12, uint32_t(out.size() + 4));
  // The CRC covers the patched size too, so decode_header can check it over size-4 bytes.
  put_u32(out, crc32_update(0, out.data(), out.size()));
  return out;
}

size_t peek_header_size(const uint8_t* p, size_t n) {
  // Only the first 16 bytes are needed: magic, major at 8, minor, size at 12.
  if (n < 16 || std::memcmp(p, kMagic, sizeof kMagic) != 0) throw Error(YZ1_ERROR_NOT_ARC_FILE, "not a Yz1 archive");
  uint16_t major = uint16_t(p[8] | p[9] << 8);
  if (major != kVersionMajor) throw Error(YZ1_ERROR_VERSION, "archive written by an incompatible version");
  uint32_t size = load_u32(p + 12);
  // The lower bound leaves room for the fixed part and the trailing CRC, the upper one caps what a
  // caller must read.
  if (size < kFixedHeaderBytes + 4 || size > kMaxHeaderBytes) throw Error(YZ1_ERROR_CORRUPT, "header damaged");
  return size;
}

Header decode_header(const uint8_t* p, size_t n) {
  size_t size = peek_header_size(p, n);
  if (n < size) throw Error(YZ1_ERROR_UNEXPECTED_EOF, "archive truncated in its header");
  if (crc32_update(0, p, size - 4) != load_u32(p + size - 4)) throw Error(YZ1_ERROR_CORRUPT, "header damaged");
  // The cursor stops before the CRC, so read_fields never takes it for a field.
  Cursor c(p, size - 4, YZ1_ERROR_CORRUPT);
  Header h;
  // Skips magic and major, already checked by peek_header_size; the u32 below skips the size.
  c.take(10);
  h.minor = c.u16();
  c.u32();
  h.flags = c.u32();
  // Encryption is the only critical flag known here; any other bit in the low 16 refuses the
  // archive, bits above them are ignored.
  if (h.flags & kCriticalFlags & ~kFlagEncrypted)
    throw Error(YZ1_ERROR_VERSION, "archive uses a feature of a newer version");
  h.index_method = c.u8();
  c.take(3);
  h.archive_length = c.u64();
  h.index_offset = c.u64();
  h.index_stored = c.u64();
  h.index_raw = c.u64();
  h.index_crc = c.u32();
  c.u32();
  std::memcpy(h.archive_id, c.take(kArchiveIdBytes), kArchiveIdBytes);
  bool have_encryption = false;
  read_fields(c, [&](uint16_t type, const uint8_t* data, uint32_t len) {
    if (type == kFieldEncryption) {
      if (len < kEncryptionFieldBytes) throw Error(YZ1_ERROR_CORRUPT, "header damaged");
      Cursor f(data, len, YZ1_ERROR_CORRUPT);
      uint8_t kdf = f.u8(), cipher = f.u8();
      f.u16();
      uint32_t chunk = f.u32();
      if (kdf != kKdfArgon2id13 || cipher != kCipherSecretStream || chunk != kChunkPlainBytes)
        throw Error(YZ1_ERROR_VERSION, "archive uses an unknown cipher");
      h.ops_limit = f.u64();
      h.mem_limit = f.u64();
      std::memcpy(h.salt, f.take(kSaltBytes), kSaltBytes);
      std::memcpy(h.verifier, f.take(kVerifierBytes), kVerifierBytes);
      have_encryption = true;
      return true;
    }
    // A creator field shorter than 8 bytes counts as unknown and, being written non-critical, is
    // skipped.
    if (type == kFieldCreator && len >= 8) {
      h.level = load_u32(data);
      h.block_size = load_u32(data + 4);
      return true;
    }
    return false;
  });
  // The flag and the field must agree both ways: a flag without a field, or a field without the
  // flag, is damage.
  if (h.encrypted() != have_encryption) throw Error(YZ1_ERROR_CORRUPT, "header damaged");
  if (h.index_method > kMethodZstd) throw Error(YZ1_ERROR_VERSION, "archive uses an unknown method");
  // Written so no sum can overflow: with archive_length 100 and index_stored 30, index_offset may
  // lie from the header's end up to 70.
  if (h.index_offset < size || h.index_stored > h.archive_length ||
      h.index_offset > h.archive_length - h.index_stored)
    throw Error(YZ1_ERROR_CORRUPT, "header damaged");
  return h;
}

std::vector<uint8_t> encode_index(const Index& index) {
  std::vector<uint8_t> out;
  put_u32(out, uint32_t(index.blocks.size()));
  put_u32(out, uint32_t(index.entries.size()));
  put_u64(out, index.total_raw);
  for (const BlockInfo& b : index.blocks) {
    // The length includes its own 4 bytes, which is why the decoder takes len - 4.
    put_u32(out, uint32_t(4 + kBlockFixedBytes));
    put_u64(out, b.offset);
    put_u64(out, b.stored_size);
    put_u64(out, b.raw_size);
    put_u32(out, b.stored_crc);
    put_u8(out, b.method);
    put_bytes(out, "\0\0\0", 3);
  }
  for (const EntryInfo& e : index.entries) {
    put_u32(out, uint32_t(4 + kEntryFixedBytes + e.name.size()));
    put_u8(out, e.type);
    put_u8(out, 0);
    put_u16(out, uint16_t(e.name.size()));
    put_u32(out, e.attributes);
    put_u64(out, e.size);
    put_u64(out, e.data_offset);
    put_u32(out, e.crc);
    put_u16(out, e.dos_date);
    put_u16(out, e.dos_time);
    put_u64(out, e.write_time);
    put_u64(out, e.create_time);
    put_u64(out, e.access_time);
    put_bytes(out, e.name.data(), e.name.size());
  }
  return out;
}

Index decode_index(const uint8_t* p, size_t n, uint64_t data_begin, uint64_t data_end) {
  const auto broken = [] { return Error(YZ1_ERROR_CORRUPT, "archive index damaged"); };
  Cursor c(p, n, YZ1_ERROR_CORRUPT);
  Index index;
  uint32_t block_count = c.u32();
  uint32_t entry_count = c.u32();
  index.total_raw = c.u64();
  // Every record takes at least its fixed part, so the counts are bounded by the index size.
  if (block_count > n / (4 + kBlockFixedBytes) || entry_count > n / (4 + kEntryFixedBytes)) throw broken();
  index.blocks.reserve(block_count);
  index.entries.reserve(entry_count);
  // next_offset keeps blocks ascending and non-overlapping from data_begin; raw numbers each
  // block's data in the concatenated stream.
  uint64_t next_offset = data_begin, raw = 0;
  for (uint32_t i = 0; i < block_count; ++i) {
    uint32_t len = c.u32();
    if (len < 4 + kBlockFixedBytes) throw broken();
    Cursor r(c.take(len - 4), len - 4, YZ1_ERROR_CORRUPT);
    BlockInfo b;
    b.offset = r.u64();
    b.stored_size = r.u64();
    b.raw_size = r.u64();
    b.stored_crc = r.u32();
    b.method = r.u8();
    r.take(3);
    // No block field is known, so any critical field here refuses the archive.
    read_fields(r, [](uint16_t, const uint8_t*, uint32_t) { return false; });
    if (b.method > kMethodZstd) throw Error(YZ1_ERROR_VERSION, "archive uses an unknown method");
    if (b.offset < next_offset || b.offset > data_end || b.stored_size > data_end - b.offset) throw broken();
    // A zero-size block is refused, and the check against what remains of total_raw keeps raw from
    // overflowing.
    if (b.raw_size == 0 || b.raw_size > index.total_raw - raw) throw broken();
    b.raw_start = raw;
    raw += b.raw_size;
    next_offset = b.offset + b.stored_size;
    index.blocks.push_back(b);
  }
  // The blocks must hold exactly total_raw bytes, which is the range entry offsets are checked
  // against.
  if (raw != index.total_raw) throw broken();
  uint64_t data_end_seen = 0;
  for (uint32_t i = 0; i < entry_count; ++i) {
    uint32_t len = c.u32();
    if (len < 4 + kEntryFixedBytes) throw broken();
    Cursor r(c.take(len - 4), len - 4, YZ1_ERROR_CORRUPT);
    EntryInfo e;
    e.type = r.u8();
    r.u8();
    uint16_t name_len = r.u16();
    e.attributes = r.u32();
    e.size = r.u64();
    e.data_offset = r.u64();
    e.crc = r.u32();
    e.dos_date = r.u16();
    e.dos_time = r.u16();
    e.write_time = r.u64();
    e.create_time = r.u64();
    e.access_time = r.u64();
    // An empty name is refused, and the cap bounds what an entry can ask for.
    if (name_len == 0 || name_len > kMaxNameBytes) throw broken();
    e.name = r.str(name_len);
    // Every display of the name would end at the NUL and hide the rest.
    if (e.name.find('\0') != std::string::npos)
      throw Error(YZ1_ERROR_CORRUPT, "archive index damaged: an entry name holds a NUL byte");
    read_fields(r, [](uint16_t, const uint8_t*, uint32_t) { return false; });
    if (e.type > kTypeSymlink) throw Error(YZ1_ERROR_VERSION, "archive holds an entry of an unknown kind");
    // Directories carry no data, so extraction never decodes any for them.
    if (e.type == kTypeDirectory && e.size != 0) throw broken();
    // Data ranges follow each other in entry order and never overlap, so one pass reads them all.
    if (e.data_offset < data_end_seen || e.data_offset > index.total_raw || e.size > index.total_raw - e.data_offset)
      throw broken();
    data_end_seen = e.data_offset + e.size;
    index.entries.push_back(std::move(e));
  }
  // Bytes left after the last entry mean the counts and the index disagree.
  if (c.left() != 0) throw broken();
  return index;
}

}  // namespace yz1
