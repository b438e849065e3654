#include "filebytereader.h"

#include "lqrcrt.h"

TFileByteReader::TFileByteReader(const std::string& fileName, int32_t capacity)
    : FFileName(fileName), FCount(capacity < 0 ? 0 : capacity), FCapacity(capacity < 0 ? 0 : capacity) {
  FBuffer = std::make_unique<uint8_t[]>(static_cast<size_t>(FCapacity));
}

TFileByteReader::~TFileByteReader() {
  if (IsOpen()) Close();
}

int32_t TFileByteReader::Open(const std::string& mode) {
  if (IsOpen()) return rcAlreadyOpen;
  FStream = lqr_fopen(FFileName.c_str(), mode.c_str());
  if (!FStream) return rcFailed;
  // Blocks are small; the stream below them reads the file in large pieces.
  if (!FStreamBuffer) FStreamBuffer = std::make_unique<char[]>(kStreamBuffer);
  std::setvbuf(FStream, FStreamBuffer.get(), _IOFBF, kStreamBuffer);
  FMode = mode;
  return rcOk;
}

int32_t TFileByteReader::ReadBlock() {
  if (!IsOpen()) return rcNotOpen;
  if (FMode->find_first_of("rR+") == std::string::npos) return rcNotReadable;
  // Fills the block as far as the file goes; a read error ends the block as the end of the file
  // does, so a failing file cannot keep the caller reading forever.
  size_t n = std::feof(FStream) ? 0 : std::fread(FBuffer.get(), 1, static_cast<size_t>(FCapacity), FStream);
  FPosition = 0;
  FCount = static_cast<int32_t>(n);
  return FCount;
}

int32_t TFileByteReader::NextByte() {
  if (FCount == 0) return 0;
  if (FPosition >= FCount) return rcNoByteLeft;
  return FBuffer[static_cast<size_t>(FPosition++)];
}

int32_t TFileByteReader::Close() {
  if (!IsOpen()) return rcNotOpen;
  int result = std::fclose(FStream);
  FStream = nullptr;
  FMode.reset();
  return result == 0 ? rcOk : rcFailed;
}
