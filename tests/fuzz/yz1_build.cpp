/*
 * Builds Yz1 archives in memory two ways: framed_archive drives the stream encoders itself,
 * writing a placeholder header, a stream per non-empty block and an index stream, then patches the
 * header with the index's location, size and checksum; written_archive feeds entries through
 * ArchiveWriter instead.
 */
#include "yz1_build.h"

#include <cstring>

#include "bytes.h"
#include "crypto.h"
#include "format.h"
#include "io.h"
#include "stream_codec.h"
#include "writer.h"

namespace lqrfuzz {

std::vector<uint8_t> framed_archive(const std::vector<std::string>& blocks, uint32_t entry_count,
                                    const std::string& entries, int level, bool sealed,
                                    const std::vector<uint64_t>* declared_raw) {
  using namespace yz1;
  Header h;
  std::memset(h.archive_id, 0x5A, sizeof h.archive_id);
  h.level = uint32_t(level);
  // Derived once per process; the fixed salt matches the one written into a sealed header, so the
  // stored verifier fits kPassword.
  static const Keys keys = [] {
    uint8_t salt[kSaltBytes];
    std::memset(salt, 0x33, sizeof salt);
    return derive_keys(kPassword, salt, kFuzzOpsLimit, kFuzzMemLimit);
  }();
  if (sealed) {
    h.flags |= kFlagEncrypted;
    h.ops_limit = kFuzzOpsLimit;
    h.mem_limit = kFuzzMemLimit;
    std::memset(h.salt, 0x33, sizeof h.salt);
    std::memcpy(h.verifier, keys.verifier, sizeof h.verifier);
  }
  const Keys* k = sealed ? &keys : nullptr;
  MemorySink sink;
  std::vector<uint8_t> header = encode_header(h);
  // Written now to reserve its space; rewritten at the end once the index fields are known.
  sink.write(header.data(), header.size());

  Index table;
  for (const std::string& data : blocks) {
    if (data.empty()) continue;  // a block holds at least one byte
    StreamEncoder encoder(sink, level, 0);
    // Each stream is tied to the archive id and its index in the table, so skipped empty blocks
    // leave no gap.
    encoder.begin(k, h.archive_id, table.blocks.size());
    encoder.feed(data.data(), data.size());
    table.blocks.push_back(encoder.end());
    // Only the first declared_raw->size() blocks take a declared size; total_raw then sums
    // declared sizes.
    if (declared_raw && table.blocks.size() <= declared_raw->size())
      table.blocks.back().raw_size = (*declared_raw)[table.blocks.size() - 1];
    table.total_raw += table.blocks.back().raw_size;
  }
  std::vector<uint8_t> raw = encode_index(table);
  // The four bytes at offset 4 of the encoded index are replaced by entry_count.
  store_u32(raw.data() + 4, entry_count);
  raw.insert(raw.end(), entries.begin(), entries.end());

  // The index stream always uses level 3, whatever level the blocks use.
  StreamEncoder index_encoder(sink, 3, 0);
  index_encoder.begin(k, h.archive_id, kIndexStream);
  index_encoder.feed(raw.data(), raw.size());
  BlockInfo stored = index_encoder.end();
  h.index_method = stored.method;
  h.index_offset = stored.offset;
  h.index_stored = stored.stored_size;
  h.index_raw = raw.size();
  h.index_crc = stored.stored_crc;
  h.archive_length = sink.position();
  header = encode_header(h);
  sink.patch(0, header.data(), header.size());
  return std::move(sink.bytes);
}

std::vector<uint8_t> written_archive(const std::vector<Entry>& entries, int level, uint64_t block_size,
                                     bool sealed) {
  using namespace yz1;
  WriterOptions options;
  options.level = level;
  options.block_size = block_size;
  if (sealed) {
    options.password = kPassword;
    options.ops_limit = kFuzzOpsLimit;
    options.mem_limit = kFuzzMemLimit;
  }
  MemorySink sink;
  ArchiveWriter writer(sink, options);
  for (const Entry& e : entries) {
    EntryInfo meta;
    meta.type = e.type;
    meta.attributes = e.attributes;
    meta.name = e.name;
    meta.write_time = 133000000000000000ull;
    if (e.type == kTypeDirectory) {
      writer.add_directory(meta);
      continue;
    }
    writer.begin_entry(meta);
    writer.write(e.data.data(), e.data.size());
    writer.end_entry();
  }
  writer.finish();
  return std::move(sink.bytes);
}

}  // namespace lqrfuzz
