// Reads an archive: checks the header against the file (truncation, damage, version), unlocks
// a protected archive with its password, loads the index, and streams entry data block by
// block through one decoder.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "format.h"
#include "io.h"
#include "stream_codec.h"

namespace yz1 {

class ArchiveReader {
 public:
  // Finds the archive in src (at its start, or behind a self-extractor stub) and checks its
  // header. Loads the index at once when the archive is not protected, unless deferred: then
  // the first unlock() loads it, and a sound header is enough to open the archive (an index
  // beyond this reader's limits or damaged is reported when it is needed, as for a protected
  // archive).
  enum class IndexLoad { Now, Deferred };
  explicit ArchiveReader(Source& src, IndexLoad when = IndexLoad::Now);
  ~ArchiveReader();
  bool encrypted() const { return header_.encrypted(); }
  bool ready() const { return index_.has_value(); }
  // Loads the index: with the password when protected (Error(YZ1_ERROR_PASSWORD) when it is
  // wrong); without one, the password is not used.
  void unlock(std::string_view password_utf8);
  const Header& header() const { return header_; }
  const Index& index() const { return *index_; }
  uint64_t base() const { return base_; }

  // Sequential access to the data stream; a forward seek inside the current block skips,
  // anything else restarts at the start of the block that holds the offset.
  void seek(uint64_t raw_offset);
  void read(uint8_t* p, size_t n);

  // For decoding blocks with decoders of one's own, several at once.
  Source& source() const { return src_; }
  void begin_block(StreamDecoder& decoder, size_t b) const;

 private:
  void load_index();
  void check_limits() const;
  void open_block(size_t b);

  Source& src_;
  uint64_t base_ = 0;
  Header header_;
  std::optional<Keys> keys_;
  std::optional<Index> index_;
  std::unique_ptr<StreamDecoder> decoder_;
  size_t block_ = SIZE_MAX;  // block the decoder is in
  uint64_t pos_ = 0;         // data-stream offset the decoder is at
};

}  // namespace yz1
