// A libarchive reader over a file opened through our Windows API, with the family's formats
// only, and what the libraries read of each entry.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include "codes.h"
#include "gunzip.h"

struct archive;
struct archive_entry;

namespace arcfam {

class Reader {
 public:
  // Error(ARC_ERROR_ARC_FILE_OPEN) when the file cannot be opened, Error(ARC_ERROR_NOT_ARC_FILE)
  // when it is not an archive of the family.
  Reader(const std::string& path, const std::optional<std::string>& password);
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // The next header, or null at the end; Error for a damaged archive.
  archive_entry* next();
  // Reads the current entry's data in pieces, in order; `sink` returns false to stop (then
  // false). Error for damaged data (ARC_ERROR_CORRUPT), a missing or wrong password
  // (ARC_ERROR_PASSWORD). The holes of a sparse entry (a tar's) come as zeros.
  template <class Sink>
  bool read_data(Sink&& sink);
  // The same, with the holes of a sparse entry given to `hole(bytes)` instead (same contract),
  // for a writer that can leave them unwritten.
  template <class Sink, class Hole>
  bool read_data(Sink&& sink, Hole&& hole);
  // Decodes and drops the current entry's data (also checks it).
  void check_data();
  // After the last header: reads what follows it to the end where a checksum covers it (a
  // gzip trailer); Error when it does not match.
  void finish();
  // The tar family's archive is gzip-compressed (decoded here, gunzip.h).
  bool gzip() const { return gzip_ != nullptr; }
  archive* handle() const { return a_; }

  // Maps libarchive's last failure to one of our codes.
  [[noreturn]] void fail(int fallback);

 private:
  // The next piece and where it lies in the entry's data; false at the end, where `offset` is
  // the entry's length (beyond the last piece when the entry ends in a hole).
  bool block(const void*& data, size_t& size, int64_t& offset);
  [[noreturn]] void misplaced_piece();
  // Zeros that stand for a hole's bytes, a piece at a time.
  static constexpr size_t kZeroBytes = 64 * 1024;
  static const char kZeros[kZeroBytes];
  std::ptrdiff_t fill(const void** buffer);
  HANDLE file_ = INVALID_HANDLE_VALUE;
  archive* a_ = nullptr;
  std::vector<char> buffer_;
  std::vector<unsigned char> raw_;  // compressed input of gzip_
  std::unique_ptr<Gunzip> gzip_;
  std::string head_;                // the first bytes handed to libarchive, to tell a damaged tar header
  std::optional<Error> error_;      // a failure of ours below libarchive, reported in its place
  bool ended_ = false;              // the last read met the end of the file (no seek since)
  bool sparse_ = false;             // the current entry has holes: its pieces say where they go
  std::string path_;
  friend struct ReaderCallbacks;
};

template <class Sink, class Hole>
bool Reader::read_data(Sink&& sink, Hole&& hole) {
  const void* data;
  size_t size;
  int64_t offset = 0;
  uint64_t at = 0;  // where the next byte of the entry goes
  for (;;) {
    bool more = block(data, size, offset);
    // Only a sparse entry's pieces are placed; others follow one another.
    if (sparse_ && offset >= 0 && uint64_t(offset) > at) {
      if (!hole(uint64_t(offset) - at)) return false;
      at = uint64_t(offset);
    } else if (sparse_ && more && uint64_t(offset) != at) {
      misplaced_piece();
    }
    if (!more) return true;
    if (!sink(data, size)) return false;
    at += size;
  }
}

template <class Sink>
bool Reader::read_data(Sink&& sink) {
  return read_data(sink, [&](uint64_t n) {
    for (; n > 0; n -= std::min<uint64_t>(n, kZeroBytes))
      if (!sink(kZeros, size_t(std::min<uint64_t>(n, kZeroBytes)))) return false;
    return true;
  });
}

// What a listing shows of an entry.
struct EntryInfo {
  std::string name;         // code-page text as shown ('\' between components), lossy
  std::string utf8;         // the stored name in UTF-8 when the format gives one
  std::string raw;          // the stored bytes otherwise
  bool directory = false;
  bool root = false;        // "." itself: the destination folder, nothing to make
  bool link = false;        // symbolic or hard link, device, FIFO: never extracted
  bool encrypted = false;
  int64_t size = 0;
  bool size_known = false;  // the header declares the size (then the data may not exceed it)
  int64_t compressed = 0;
  uint64_t mtime = 0;       // FILETIME ticks, 0 when unknown
  uint64_t atime = 0;
  uint64_t ctime = 0;
  uint32_t attributes = 0;  // FILE_ATTRIBUTE_*
};

EntryInfo describe(archive_entry* e);

// The whole listing of an archive (headers only).
std::vector<EntryInfo> list_archive(const std::string& path, const std::optional<std::string>& password);

}  // namespace arcfam
