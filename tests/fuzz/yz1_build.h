// Yz1 archives made by the library's own encoders for the harnesses and their seeds, so that
// frames, checksums and sealing are valid and the fuzzer's bytes reach what lies behind them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace lqrfuzz {

// The password of every protected archive the harnesses make, and the cheapest key derivation
// the reader accepts (so a protected input costs little more than a plain one).
constexpr const char* kPassword = "fuzz";
constexpr uint64_t kFuzzOpsLimit = 1;
constexpr uint64_t kFuzzMemLimit = 8192;

// An archive whose data blocks hold `blocks` (each compressed at `level`, 0 stores, and sealed
// with kPassword when `sealed`) and whose index is the block table the library writes for
// them followed by `entry_count` and the raw entry records `entries`, also framed by the library.
// With declared_raw, the block table states those sizes (one per non-empty block) instead of
// the true ones: a block that expands beyond what the table says.
std::vector<uint8_t> framed_archive(const std::vector<std::string>& blocks, uint32_t entry_count,
                                    const std::string& entries, int level, bool sealed,
                                    const std::vector<uint64_t>* declared_raw = nullptr);

struct Entry {
  uint8_t type = 0;  // 0 file, 1 folder, 2 link
  uint32_t attributes = 0;
  std::string name;  // as stored: UTF-8, '/' between components
  std::string data;
};

// An archive of the entries written by the library's writer.
std::vector<uint8_t> written_archive(const std::vector<Entry>& entries, int level, uint64_t block_size,
                                     bool sealed);

}  // namespace lqrfuzz
