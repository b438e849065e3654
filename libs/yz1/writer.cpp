/*
 * Writes an archive in one pass. The constructor writes a placeholder header; entry data go
 * through one shared StreamEncoder and are cut into blocks of block_size raw bytes without regard
 * to entry boundaries; finish writes the index as its own stream and patches the completed header
 * over the placeholder at offset 0. An entry records its offset into the concatenated raw data of
 * all blocks, so one entry may span several blocks. Each file needs begin_entry, any number of
 * write calls and end_entry, and finish must come last.
 */
#include "writer.h"

#include <algorithm>

#include "codes.h"
#include "crc.h"
#include "errors.h"

namespace yz1 {

namespace {
// The index's compression level, independent of options.level.
constexpr int kIndexLevel = 3;

// Readers refuse such names, and nothing could show them whole.
void check_name(const std::string& name) {
  if (name.find('\0') != std::string::npos) throw Error(YZ1_ERROR_UNSAFE_NAME, "an entry name holds a NUL byte");
}
}  // namespace

ArchiveWriter::ArchiveWriter(Sink& sink, const WriterOptions& options)
    : sink_(sink), options_(options), encoder_(sink, std::clamp(options.level, 0, kMaxLevel), options.workers) {
  // With a block size of 0, write could never take a byte, so 0 means the default.
  if (options_.block_size == 0) options_.block_size = kDefaultBlockSize;
  random_bytes(header_.archive_id, sizeof header_.archive_id);
  header_.level = uint32_t(std::clamp(options.level, 0, kMaxLevel));
  // The header field holds 32 bits, so it records at most 0xFFFFFFFF; options_ keeps the full
  // value.
  header_.block_size = uint32_t(std::min<uint64_t>(options_.block_size, 0xFFFFFFFFu));
  if (options_.password) {
    header_.flags |= kFlagEncrypted;
    header_.ops_limit = options_.ops_limit;
    header_.mem_limit = options_.mem_limit;
    random_bytes(header_.salt, sizeof header_.salt);
    // The keys are derived once and serve every block and the index.
    keys_ = derive_keys(*options_.password, header_.salt, header_.ops_limit, header_.mem_limit);
    std::copy(std::begin(keys_->verifier), std::end(keys_->verifier), header_.verifier);
  }
  // Same size as the final header; completed by finish().
  std::vector<uint8_t> placeholder = encode_header(header_);
  sink_.write(placeholder.data(), placeholder.size());
}

ArchiveWriter::~ArchiveWriter() {
  // Key material is wiped when the writer goes away.
  if (keys_) wipe(&*keys_, sizeof *keys_);
}

void ArchiveWriter::begin_entry(EntryInfo meta) {
  check_name(meta.name);
  meta.size = 0;
  meta.crc = 0;
  // data_offset is the entry's start in the concatenated raw data; size and crc start at zero and
  // grow with each write.
  meta.data_offset = index_.total_raw;
  index_.entries.push_back(std::move(meta));
  in_entry_ = true;
}

void ArchiveWriter::write(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  // Writes go to the last entry pushed, so begin_entry must come first.
  EntryInfo& e = index_.entries.back();
  e.crc = crc32_update(e.crc, b, n);
  e.size += n;
  while (n > 0) {
    if (!block_open_) {
      // A block opens only when bytes arrive, numbered by the count of closed blocks, so empty
      // entries open none.
      encoder_.begin(keys_ ? &*keys_ : nullptr, header_.archive_id, index_.blocks.size());
      block_open_ = true;
      block_raw_ = 0;
    }
    // Takes only what fits in the block. With block_size 32 MiB, block_raw_ at 30 MiB and n = 5
    // MiB, 2 MiB go in and close the block; the next pass opens a new block for the remaining 3
    // MiB.
    size_t take = size_t(std::min<uint64_t>(n, options_.block_size - block_raw_));
    encoder_.feed(b, take);
    block_raw_ += take;
    index_.total_raw += take;
    b += take;
    n -= take;
    if (block_raw_ == options_.block_size) close_block();
  }
}

void ArchiveWriter::end_entry() { in_entry_ = false; }

void ArchiveWriter::add_directory(EntryInfo meta) {
  check_name(meta.name);
  meta.type = kTypeDirectory;
  meta.size = 0;
  meta.crc = 0;
  // A directory takes the current offset but adds no data.
  meta.data_offset = index_.total_raw;
  index_.entries.push_back(std::move(meta));
}

void ArchiveWriter::close_block() {
  BlockInfo b = encoder_.end();
  index_.blocks.push_back(b);
  block_open_ = false;
}

void ArchiveWriter::finish() {
  // A second call does nothing; the first closes any partly filled block before the index.
  if (finished_) return;
  if (block_open_) close_block();
  std::vector<uint8_t> raw = encode_index(index_);
  // The index size is checked before anything more is written.
  if (raw.size() > kMaxIndexRaw) throw Error(YZ1_ERROR_NOT_SUPPORT, "too many entries for one archive");
  StreamEncoder index_encoder(sink_, kIndexLevel, 0);
  // The index is a stream of its own, number kIndexStream, sealed with the same keys and archive
  // id.
  index_encoder.begin(keys_ ? &*keys_ : nullptr, header_.archive_id, kIndexStream);
  index_encoder.feed(raw.data(), raw.size());
  BlockInfo stored = index_encoder.end();
  header_.index_method = stored.method;
  header_.index_offset = stored.offset;
  header_.index_stored = stored.stored_size;
  header_.index_raw = raw.size();
  header_.index_crc = stored.stored_crc;
  // Taken after the index is written, so the length covers header, blocks and index.
  header_.archive_length = sink_.position();
  std::vector<uint8_t> bytes = encode_header(header_);
  sink_.patch(0, bytes.data(), bytes.size());
  finished_ = true;
}

}  // namespace yz1
