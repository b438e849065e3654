// One compressed (and, with a password, sealed) stream: a data block or the index.
// The encoder appends the stored bytes to a sink; the decoder reads them back from a source
// with fixed-size buffers, so memory stays bounded whatever the stream's length.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "crypto.h"
#include "format.h"
#include "io.h"

typedef struct ZSTD_CCtx_s ZSTD_CCtx;
typedef struct ZSTD_DCtx_s ZSTD_DCtx;

namespace yz1 {

// Largest match window a reader accepts (32 MiB): bounds the decoder's memory.
constexpr int kMaxWindowLog = 25;

class StreamEncoder {
 public:
  // level 0 stores; keys null writes plain bytes.
  StreamEncoder(Sink& sink, int level, int workers);
  ~StreamEncoder();
  void begin(const Keys* keys, const uint8_t archive_id[kArchiveIdBytes], uint64_t stream_no);
  void feed(const void* p, size_t n);
  // Ends the stream; returns its block record (offset, sizes, checksum, method).
  BlockInfo end();

 private:
  void emit(const uint8_t* p, size_t n);
  void put_stored(const uint8_t* p, size_t n);
  void seal_chunk(bool final);

  Sink& sink_;
  int level_;
  ZSTD_CCtx* cctx_ = nullptr;
  std::vector<uint8_t> out_;
  std::vector<uint8_t> chunk_;
  std::vector<uint8_t> sealed_;
  std::unique_ptr<StreamSealer> sealer_;
  BlockInfo info_;
};

class StreamDecoder {
 public:
  StreamDecoder(Source& src, uint64_t base);
  ~StreamDecoder();
  void begin(const BlockInfo& block, const Keys* keys, const uint8_t archive_id[kArchiveIdBytes],
             uint64_t stream_no);
  // Produces exactly n bytes of the stream's content; throws Error(YZ1_ERROR_CORRUPT) on damage.
  void read(uint8_t* p, size_t n);
  void skip(uint64_t n);
  uint64_t produced() const { return produced_; }
  // After all content was read: checks that the stream ends here and its checksum holds.
  void finish();

 private:
  bool refill();  // next plaintext bytes into in_; false at the end of the stored bytes

  Source& src_;
  uint64_t base_;
  ZSTD_DCtx* dctx_ = nullptr;
  BlockInfo block_;
  std::unique_ptr<StreamOpener> opener_;
  std::vector<uint8_t> raw_;    // stored bytes just read
  std::vector<uint8_t> in_;     // plaintext (compressed) bytes not yet consumed
  size_t in_pos_ = 0;
  uint64_t stored_pos_ = 0;
  uint32_t crc_ = 0;
  uint64_t produced_ = 0;
  bool sealed_final_ = false;
  bool frame_done_ = false;
};

}  // namespace yz1
