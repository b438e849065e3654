// TFileByteReader: hands out a file's bytes one at a time from a block buffer filled through the
// C runtime's buffered stream (which itself reads the file in 64 KiB pieces). Operations answer with small status codes (below); ReadBlock and
// NextByte return their data in the same integer, so callers keep to the order
// Open, ReadBlock, NextByte (at most count times), ..., Close.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

class TFileByteReader {
 public:
  static constexpr int32_t rcFailed = 0;
  static constexpr int32_t rcOk = 1;
  static constexpr int32_t rcNotOpen = 2;
  static constexpr int32_t rcNotReadable = 3;
  static constexpr int32_t rcAlreadyOpen = 4;
  static constexpr int32_t rcNoByteLeft = 5;

  // The reader starts closed.
  TFileByteReader(const std::string& fileName, int32_t capacity);
  ~TFileByteReader();
  TFileByteReader(const TFileByteReader&) = delete;
  TFileByteReader& operator=(const TFileByteReader&) = delete;

  // rcOk when a stream was obtained, rcFailed when not, rcAlreadyOpen when open.
  int32_t Open(const std::string& mode);
  // The number of bytes now in the buffer (0 once the file is exhausted); rcNotOpen or
  // rcNotReadable before reading anything.
  int32_t ReadBlock();
  // The byte at the position, which then advances; 0 with an empty buffer, rcNoByteLeft when
  // every buffered byte was handed out.
  int32_t NextByte();
  // rcOk when the stream closed cleanly, rcFailed when not; rcNotOpen when closed already.
  int32_t Close();

  bool IsOpen() const { return FMode.has_value(); }
  int32_t Count() const { return FCount; }
  // The bytes of the last block (Count() of them), for a caller that takes a whole block at once.
  const uint8_t* Block() const { return FBuffer.get(); }
  int32_t Position() const { return FPosition; }

 private:
  static constexpr size_t kStreamBuffer = 64 * 1024;

  FILE* FStream = nullptr;
  // The stream's own buffer: given no buffer, the C runtime ignores the size asked for.
  std::unique_ptr<char[]> FStreamBuffer;
  std::string FFileName;
  int32_t FCount;
  std::unique_ptr<uint8_t[]> FBuffer;
  int32_t FPosition = 0;
  std::optional<std::string> FMode;
  int32_t FCapacity;
};
