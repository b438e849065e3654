// Writes an archive: entries' data go into solid blocks of about block_size bytes each, then
// the index, then the header is completed in place. Entry names are taken as given, except
// that one holding a NUL byte is refused; callers that pack from disk produce safe names.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "format.h"
#include "io.h"
#include "stream_codec.h"

namespace yz1 {

constexpr int kDefaultLevel = 3;
constexpr int kMaxLevel = 22;
constexpr uint64_t kDefaultBlockSize = 32ull << 20;

struct WriterOptions {
  int level = kDefaultLevel;  // 0 stores without compression
  uint64_t block_size = kDefaultBlockSize;
  int workers = 0;            // compression threads besides the caller's
  std::optional<std::string> password;  // UTF-8
  uint64_t ops_limit = kDefaultOpsLimit;
  uint64_t mem_limit = kDefaultMemLimit;
};

class ArchiveWriter {
 public:
  ArchiveWriter(Sink& sink, const WriterOptions& options);
  ~ArchiveWriter();
  // A file (or, with meta.type, any other kind whose content is data): begin, write, end.
  void begin_entry(EntryInfo meta);
  void write(const void* p, size_t n);
  void end_entry();
  void add_directory(EntryInfo meta);
  void finish();
  size_t entry_count() const { return index_.entries.size(); }

 private:
  void close_block();

  Sink& sink_;
  WriterOptions options_;
  Header header_;
  std::optional<Keys> keys_;
  StreamEncoder encoder_;
  Index index_;
  bool block_open_ = false;
  uint64_t block_raw_ = 0;
  bool in_entry_ = false;
  bool finished_ = false;
};

}  // namespace yz1
