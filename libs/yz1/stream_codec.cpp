/*
 * StreamEncoder writes one block per begin/feed/end sequence. It optionally compresses with zstd,
 * then optionally seals the output in fixed-size chunks behind a stream header, and records the
 * block's offset, raw and stored sizes and stored CRC. StreamDecoder reverses this for one
 * BlockInfo at a time. refill reads the stored bytes chunk by chunk and opens sealed ones, and
 * read yields exactly the bytes requested. finish then checks that every raw byte was produced,
 * that the frame ended and nothing follows it, that the final chunk was seen, and that the CRC
 * matches.
 */
#include "stream_codec.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cstring>

#include "codes.h"
#include "crc.h"
#include "errors.h"

namespace yz1 {

namespace {
Error corrupt(const char* what) { return Error(YZ1_ERROR_CORRUPT, what); }
// Compression errors other than allocation are reported as a write failure.
void check_zstd(size_t r) {
  if (ZSTD_isError(r)) {
    if (ZSTD_getErrorCode(r) == ZSTD_error_memory_allocation) throw Error(YZ1_ERROR_ENOUGH_MEMORY, "out of memory");
    throw Error(YZ1_ERROR_CANNOT_WRITE, ZSTD_getErrorName(r));
  }
}
}  // namespace

StreamEncoder::StreamEncoder(Sink& sink, int level, int workers) : sink_(sink), level_(level) {
  if (level_ > 0) {
    cctx_ = ZSTD_createCCtx();
    if (!cctx_) throw Error(YZ1_ERROR_ENOUGH_MEMORY, "out of memory");
    check_zstd(ZSTD_CCtx_setParameter(cctx_, ZSTD_c_compressionLevel, level_));
    check_zstd(ZSTD_CCtx_setParameter(cctx_, ZSTD_c_checksumFlag, 1));
    // Levels 20 and up would use windows larger than readers accept (levels up to 19 stay at 8 MiB).
    if (level_ >= 20) check_zstd(ZSTD_CCtx_setParameter(cctx_, ZSTD_c_windowLog, kMaxWindowLog));
    // Worker threads need a library built with them; without, compression simply stays on this thread.
    if (workers > 0) ZSTD_CCtx_setParameter(cctx_, ZSTD_c_nbWorkers, workers);
    out_.resize(ZSTD_CStreamOutSize());
  }
}

StreamEncoder::~StreamEncoder() { ZSTD_freeCCtx(cctx_); }

void StreamEncoder::begin(const Keys* keys, const uint8_t archive_id[kArchiveIdBytes], uint64_t stream_no) {
  // The block's offset is the sink position where its first stored byte will land; a session reset
  // keeps the level and other parameters.
  info_ = BlockInfo{};
  info_.offset = sink_.position();
  info_.method = level_ > 0 ? kMethodZstd : kMethodStored;
  chunk_.clear();
  sealer_.reset();
  if (cctx_) ZSTD_CCtx_reset(cctx_, ZSTD_reset_session_only);
  if (keys) {
    uint8_t header[kStreamHeaderBytes];
    sealer_ = std::make_unique<StreamSealer>(*keys, stream_ad(archive_id, stream_no), header);
    // The stream header is written unsealed but still counts in the stored size and CRC.
    put_stored(header, sizeof header);
    chunk_.reserve(kChunkPlainBytes);
  }
}

void StreamEncoder::feed(const void* p, size_t n) {
  info_.raw_size += n;
  if (!cctx_) {
    emit(static_cast<const uint8_t*>(p), n);
    return;
  }
  ZSTD_inBuffer in{p, n, 0};
  while (in.pos < in.size) {
    ZSTD_outBuffer out{out_.data(), out_.size(), 0};
    // A continue step may emit nothing; the loop runs until all input has been taken.
    check_zstd(ZSTD_compressStream2(cctx_, &out, &in, ZSTD_e_continue));
    emit(out_.data(), out.pos);
  }
}

BlockInfo StreamEncoder::end() {
  if (cctx_) {
    ZSTD_inBuffer in{nullptr, 0, 0};
    size_t left;
    do {
      ZSTD_outBuffer out{out_.data(), out_.size(), 0};
      // ZSTD_e_end returns how much remains to flush; the loop stops at 0, when the frame with its
      // checksum is complete.
      left = ZSTD_compressStream2(cctx_, &out, &in, ZSTD_e_end);
      check_zstd(left);
      emit(out_.data(), out.pos);
    } while (left != 0);
  }
  // When sealing, the block always ends with a chunk marked final, even an empty one.
  if (sealer_) seal_chunk(true);
  sealer_.reset();
  return info_;
}

void StreamEncoder::emit(const uint8_t* p, size_t n) {
  if (!sealer_) {
    put_stored(p, n);
    return;
  }
  while (n > 0) {
    size_t take = std::min(n, kChunkPlainBytes - chunk_.size());
    chunk_.insert(chunk_.end(), p, p + take);
    p += take;
    n -= take;
    if (chunk_.size() == kChunkPlainBytes) seal_chunk(false);
  }
}

void StreamEncoder::seal_chunk(bool final) {
  sealed_.clear();
  sealer_->seal(chunk_.data(), chunk_.size(), final, sealed_);
  chunk_.clear();
  put_stored(sealed_.data(), sealed_.size());
}

void StreamEncoder::put_stored(const uint8_t* p, size_t n) {
  if (n == 0) return;
  sink_.write(p, n);
  // The CRC covers the stored bytes, after sealing, as the decoder recomputes them.
  info_.stored_crc = crc32_update(info_.stored_crc, p, n);
  info_.stored_size += n;
}

StreamDecoder::StreamDecoder(Source& src, uint64_t base) : src_(src), base_(base) {
  dctx_ = ZSTD_createDCtx();
  if (!dctx_) throw Error(YZ1_ERROR_ENOUGH_MEMORY, "out of memory");
  ZSTD_DCtx_setParameter(dctx_, ZSTD_d_windowLogMax, kMaxWindowLog);
  // raw_ holds one sealed chunk, its plain bytes plus the tag.
  raw_.resize(kChunkPlainBytes + kChunkTagBytes);
  in_.reserve(kChunkPlainBytes);
}

StreamDecoder::~StreamDecoder() { ZSTD_freeDCtx(dctx_); }

void StreamDecoder::begin(const BlockInfo& block, const Keys* keys, const uint8_t archive_id[kArchiveIdBytes],
                          uint64_t stream_no) {
  block_ = block;
  stored_pos_ = 0;
  crc_ = 0;
  produced_ = 0;
  in_.clear();
  in_pos_ = 0;
  sealed_final_ = false;
  frame_done_ = false;
  opener_.reset();
  ZSTD_DCtx_reset(dctx_, ZSTD_reset_session_only);
  if (keys) {
    // A sealed block must hold at least the header and one tag.
    if (block_.stored_size < kStreamHeaderBytes + kChunkTagBytes) throw corrupt("block damaged");
    uint8_t header[kStreamHeaderBytes];
    src_.read_at(base_ + block_.offset, header, sizeof header);
    crc_ = crc32_update(crc_, header, sizeof header);
    stored_pos_ = sizeof header;
    opener_ = std::make_unique<StreamOpener>(*keys, stream_ad(archive_id, stream_no), header);
  }
}

bool StreamDecoder::refill() {
  in_.clear();
  in_pos_ = 0;
  uint64_t left = block_.stored_size - stored_pos_;
  if (left == 0) return false;
  // Each sealed chunk before the last has exactly plain plus tag bytes, so reading that many keeps
  // every read on a chunk boundary.
  size_t n = opener_ ? size_t(std::min<uint64_t>(left, kChunkPlainBytes + kChunkTagBytes))
                     : size_t(std::min<uint64_t>(left, kChunkPlainBytes));
  // Stored bytes after the final chunk mean damage.
  if (opener_ && sealed_final_) throw corrupt("block damaged");
  src_.read_at(base_ + block_.offset + stored_pos_, raw_.data(), n);
  crc_ = crc32_update(crc_, raw_.data(), n);
  stored_pos_ += n;
  if (opener_) {
    in_.resize(kChunkPlainBytes);
    size_t len = 0;
    bool final = false;
    if (!opener_->open(raw_.data(), n, in_.data(), &len, &final)) throw corrupt("block damaged");
    in_.resize(len);
    sealed_final_ = final;
    // A final chunk must be the last stored bytes, and the last stored bytes must be final.
    if (final != (stored_pos_ == block_.stored_size)) throw corrupt("block damaged");
  } else {
    in_.assign(raw_.data(), raw_.data() + n);
  }
  return true;
}

void StreamDecoder::read(uint8_t* p, size_t n) {
  // A request beyond the block's raw size is rejected before anything is decoded.
  if (n > block_.raw_size - produced_) throw corrupt("block shorter than its entries");
  size_t done = 0;
  while (done < n) {
    if (in_pos_ == in_.size() && !refill()) throw corrupt("block ends early");
    if (block_.method == kMethodStored) {
      size_t take = std::min(n - done, in_.size() - in_pos_);
      std::memcpy(p + done, in_.data() + in_pos_, take);
      in_pos_ += take;
      done += take;
      continue;
    }
    // More bytes requested after the frame ended means the block ends early.
    if (frame_done_) throw corrupt("block ends early");
    ZSTD_inBuffer in{in_.data(), in_.size(), in_pos_};
    ZSTD_outBuffer out{p + done, n - done, 0};
    size_t r = ZSTD_decompressStream(dctx_, &out, &in);
    if (ZSTD_isError(r)) {
      if (ZSTD_getErrorCode(r) == ZSTD_error_memory_allocation) throw Error(YZ1_ERROR_ENOUGH_MEMORY, "out of memory");
      throw corrupt("block damaged");
    }
    in_pos_ = in.pos;
    done += out.pos;
    if (r == 0) frame_done_ = true;
  }
  produced_ += n;
}

void StreamDecoder::skip(uint64_t n) {
  uint8_t scratch[16384];
  while (n > 0) {
    size_t step = size_t(std::min<uint64_t>(n, sizeof scratch));
    read(scratch, step);
    n -= step;
  }
}

void StreamDecoder::finish() {
  // Finishing requires every raw byte of the block to have been read.
  if (produced_ != block_.raw_size) throw corrupt("block damaged");
  if (block_.method == kMethodZstd) {
    // Drive the frame to its end: its checksum is verified there; it must yield no more bytes.
    while (!frame_done_) {
      if (in_pos_ == in_.size() && !refill()) throw corrupt("block ends early");
      uint8_t extra;
      ZSTD_inBuffer in{in_.data(), in_.size(), in_pos_};
      ZSTD_outBuffer out{&extra, 1, 0};
      size_t r = ZSTD_decompressStream(dctx_, &out, &in);
      if (ZSTD_isError(r) || out.pos != 0) throw corrupt("block damaged");
      in_pos_ = in.pos;
      if (r == 0) frame_done_ = true;
    }
  }
  // Bytes left in the buffer after the frame are trailing data and count as damage.
  if (in_pos_ != in_.size()) throw corrupt("block damaged");
  // Empty sealed chunks may remain (the final chunk can be empty).
  while (stored_pos_ < block_.stored_size) {
    if (refill() && !in_.empty()) throw corrupt("block damaged");
  }
  if (opener_ && !sealed_final_) throw corrupt("block damaged");
  // crc_ covers the stream header and every stored byte read, so it is compared only once the
  // whole block has been read.
  if (crc_ != block_.stored_crc) throw corrupt("block damaged");
}

}  // namespace yz1
