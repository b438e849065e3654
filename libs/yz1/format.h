// The archive's byte layout: the header at the start, and the index (block table and entry
// records) that the header points to. docs/yz1-format.md describes every field.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "crypto.h"

namespace yz1 {

constexpr uint8_t kMagic[8] = {0x89, 'Y', 'Z', '1', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint16_t kVersionMajor = 1;
constexpr uint16_t kVersionMinor = 0;
constexpr size_t kFixedHeaderBytes = 80;
constexpr size_t kMaxHeaderBytes = 65536;
constexpr uint32_t kFlagEncrypted = 0x1;
constexpr uint32_t kCriticalFlags = 0xFFFF;  // unknown bits here make the archive unreadable
constexpr uint64_t kIndexStream = ~0ull;     // secret-stream number of the index
constexpr uint64_t kMaxIndexRaw = 64ull << 20;
constexpr size_t kMaxNameBytes = 1024;

enum Method : uint8_t { kMethodStored = 0, kMethodZstd = 1 };
enum EntryType : uint8_t { kTypeFile = 0, kTypeDirectory = 1, kTypeSymlink = 2 };

// Tagged extension fields: after the fixed part of the header and of every index record.
constexpr uint16_t kFieldCritical = 0x1;
constexpr uint16_t kFieldEncryption = 1;
constexpr uint16_t kFieldCreator = 2;
constexpr uint8_t kKdfArgon2id13 = 1;
constexpr uint8_t kCipherSecretStream = 1;

struct Header {
  uint16_t minor = kVersionMinor;
  uint32_t flags = 0;
  uint8_t index_method = kMethodZstd;
  uint64_t archive_length = 0;
  uint64_t index_offset = 0;
  uint64_t index_stored = 0;
  uint64_t index_raw = 0;
  uint32_t index_crc = 0;
  uint8_t archive_id[kArchiveIdBytes] = {};
  // Encryption field.
  uint64_t ops_limit = 0;
  uint64_t mem_limit = 0;
  uint8_t salt[kSaltBytes] = {};
  uint8_t verifier[kVerifierBytes] = {};
  // Creator field (informational).
  uint32_t level = 0;
  uint32_t block_size = 0;

  bool encrypted() const { return flags & kFlagEncrypted; }
};

std::vector<uint8_t> encode_header(const Header& h);
// Size the header needs, taken from its first 16 bytes; throws when they are not a Yz1 header.
size_t peek_header_size(const uint8_t* p, size_t n);
Header decode_header(const uint8_t* p, size_t n);

struct BlockInfo {
  uint64_t offset = 0;       // from the archive's first byte
  uint64_t stored_size = 0;  // bytes in the archive
  uint64_t raw_size = 0;     // bytes of entry data it holds
  uint32_t stored_crc = 0;   // CRC-32 of the stored bytes
  uint8_t method = kMethodZstd;
  uint64_t raw_start = 0;    // derived: where its data starts in the data stream
};

struct EntryInfo {
  uint8_t type = kTypeFile;
  uint32_t attributes = 0;
  uint64_t size = 0;
  uint64_t data_offset = 0;  // in the data stream (all blocks' data, concatenated)
  uint32_t crc = 0;          // CRC-32 of the entry's data
  uint16_t dos_date = 0;
  uint16_t dos_time = 0;
  uint64_t write_time = 0;   // FILETIME values, 0 when unknown
  uint64_t create_time = 0;
  uint64_t access_time = 0;
  std::string name;          // UTF-8, components separated by '/'
};

struct Index {
  std::vector<BlockInfo> blocks;
  std::vector<EntryInfo> entries;
  uint64_t total_raw = 0;
};

std::vector<uint8_t> encode_index(const Index& index);
// Checks every offset and size against the data area [data_begin, data_end) of the archive.
Index decode_index(const uint8_t* p, size_t n, uint64_t data_begin, uint64_t data_end);

}  // namespace yz1
