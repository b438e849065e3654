// Files through our Windows API: the archive's byte source and sink, and path helpers.
#pragma once
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "io.h"
#include "windows.h"

namespace yz1 {

class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(HANDLE h) : h_(h) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { close(); }
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  void reset(HANDLE h) {
    close();
    h_ = h;
  }
  bool close() {
    bool ok = true;
    if (valid()) ok = CloseHandle(h_) != FALSE;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

class FileSource : public Source {
 public:
  // Throws Error(YZ1_ERROR_ARC_FILE_OPEN) when the file cannot be opened.
  explicit FileSource(const std::string& path);
  uint64_t size() const override { return size_; }
  void read_at(uint64_t off, void* buf, size_t n) override;

 private:
  FileHandle file_;
  uint64_t size_ = 0;
  std::mutex m_;  // decoding threads share the handle and its file pointer
  uint64_t pos_ = 0;
};

class FileSink : public Sink {
 public:
  explicit FileSink(HANDLE h) : h_(h) { buf_.reserve(kBuffer); }
  void write(const void* p, size_t n) override;
  void patch(uint64_t off, const void* p, size_t n) override;
  uint64_t position() const override { return pos_; }
  void flush();

 private:
  static constexpr size_t kBuffer = 1 << 20;
  void write_through(const void* p, size_t n);
  HANDLE h_;
  std::vector<uint8_t> buf_;
  uint64_t pos_ = 0;
};

// Writes all n bytes; false on failure.
bool write_all(HANDLE h, const void* p, size_t n);
// Puts a finished temporary file in place of target for good: flushed, closed, renamed over
// target with the rename written through. False on failure (the temporary file then remains).
bool commit_file(FileHandle& file, const std::string& temp, const std::string& target);

// "C:\a" + "b" => "C:\a\b"; "C:\a\" + "b" => "C:\a\b"; "" + "b" => "b".
std::string join_path(std::string_view dir, std::string_view name);
// Folder part without the trailing backslash: "C:\a\b.yz1" => "C:\a"; "b.yz1" => "".
std::string parent_of(std::string_view path);
std::string full_path(const std::string& path);
// "C:\a\" => "C:\a", "C:\" stays; double-byte aware: "C:\表\" keeps the trail byte 0x5C of 表.
std::string without_trailing_backslash(std::string path);
// A random name for a temporary file in dir.
std::string temp_name_in(std::string_view dir, std::string_view stem);

}  // namespace yz1
