/*
 * Windows file I/O for the archive. FileSource reads ranges at absolute offsets under a mutex,
 * remembering the file pointer to skip needless seeks. FileSink buffers appends up to 1 MiB and
 * can rewrite earlier bytes with patch, returning to the end afterwards. The path helpers split
 * and join ANSI paths while stepping over double-byte characters, so a trail byte equal to '\' is
 * not taken for a separator. temp_name_in and commit_file serve writing to a temporary file and
 * renaming it over the target.
 */
#include "winfile.h"

#include <algorithm>
#include <cstdio>

#include "cmdline.h"
#include "codes.h"
#include "crypto.h"
#include "errors.h"
#include "textconv.h"

namespace yz1 {

FileSource::FileSource(const std::string& path) {
  file_.reset(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file_.valid()) throw Error(YZ1_ERROR_ARC_FILE_OPEN, "cannot open archive " + path);
  LARGE_INTEGER size;
  // The size is taken once at open; read_at checks every range against it, so a file that grows
  // later is not seen past this size.
  if (!GetFileSizeEx(file_.get(), &size)) throw Error(YZ1_ERROR_ARC_FILE_OPEN, "cannot open archive " + path);
  size_ = uint64_t(size.QuadPart);
}

void FileSource::read_at(uint64_t off, void* buf, size_t n) {
  // Written as n > size_ - off so that off + n cannot overflow; checked before the lock is taken.
  if (off > size_ || n > size_ - off) throw Error(YZ1_ERROR_UNEXPECTED_EOF, "archive truncated");
  std::lock_guard<std::mutex> lock(m_);
  // pos_ mirrors the handle's file pointer, so sequential reads skip the seek; the lock keeps a
  // call's seek and reads together against other threads.
  if (off != pos_) {
    LARGE_INTEGER to;
    to.QuadPart = LONGLONG(off);
    if (!SetFilePointerEx(file_.get(), to, nullptr, FILE_BEGIN)) throw Error(YZ1_ERROR_CANNOT_READ, "archive read error");
    pos_ = off;
  }
  auto* p = static_cast<uint8_t*>(buf);
  while (n > 0) {
    // ReadFile takes a DWORD count, so large reads go in pieces of at most 1 GiB.
    DWORD step = DWORD(std::min<size_t>(n, 1u << 30)), got = 0;
    if (!ReadFile(file_.get(), p, step, &got, nullptr)) throw Error(YZ1_ERROR_CANNOT_READ, "archive read error");
    // Zero bytes without an error means end of file, as when the file was shortened after size_
    // was taken.
    if (got == 0) throw Error(YZ1_ERROR_UNEXPECTED_EOF, "archive truncated");
    p += got;
    n -= got;
    pos_ += got;
  }
}

bool write_all(HANDLE h, const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  while (n > 0) {
    DWORD step = DWORD(std::min<size_t>(n, 1u << 30)), done = 0;
    // A write reporting zero bytes counts as failure, so the loop cannot spin forever.
    if (!WriteFile(h, b, step, &done, nullptr) || done == 0) return false;
    b += done;
    n -= done;
  }
  return true;
}

bool commit_file(FileHandle& file, const std::string& temp, const std::string& target) {
  // The flush result is kept and the file is closed either way; the rename happens only if both
  // succeeded.
  bool flushed = FlushFileBuffers(file.get()) != FALSE;
  if (!file.close() || !flushed) return false;
  return MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

void FileSink::write(const void* p, size_t n) {
  // pos_ counts every accepted byte, buffered or not, so position() is the archive's logical end.
  pos_ += n;
  // When the new bytes do not fit, the buffer is written first to keep the order; data of at least
  // kBuffer bytes then bypasses the buffer.
  if (buf_.size() + n > kBuffer) {
    flush();
    if (n >= kBuffer) {
      write_through(p, n);
      return;
    }
  }
  const auto* b = static_cast<const uint8_t*>(p);
  buf_.insert(buf_.end(), b, b + n);
}

void FileSink::flush() {
  if (!buf_.empty()) write_through(buf_.data(), buf_.size());
  buf_.clear();
}

void FileSink::write_through(const void* p, size_t n) {
  if (!write_all(h_, p, n)) throw Error(YZ1_ERROR_CANNOT_WRITE, "cannot write the archive");
}

void FileSink::patch(uint64_t off, const void* p, size_t n) {
  // Buffered bytes must reach the file before the pointer moves; after the flush the end of the
  // file equals pos_, where the pointer is put back.
  flush();
  LARGE_INTEGER to;
  to.QuadPart = LONGLONG(off);
  if (!SetFilePointerEx(h_, to, nullptr, FILE_BEGIN)) throw Error(YZ1_ERROR_CANNOT_WRITE, "cannot write the archive");
  write_through(p, n);
  to.QuadPart = LONGLONG(pos_);
  if (!SetFilePointerEx(h_, to, nullptr, FILE_BEGIN)) throw Error(YZ1_ERROR_CANNOT_WRITE, "cannot write the archive");
}

namespace {
// Index of the last single-byte separator ('\', '/' or ':'), honouring double-byte characters.
size_t last_separator(std::string_view s, bool with_colon) {
  // A lead byte with a following byte skips its trail; a lead byte at the very end is checked as
  // an ordinary byte.
  size_t found = std::string_view::npos;
  for (size_t i = 0; i < s.size(); ++i) {
    if (acp_lead_byte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) {
      ++i;
      continue;
    }
    if (s[i] == '\\' || s[i] == '/' || (with_colon && s[i] == ':')) found = i;
  }
  return found;
}
}  // namespace

std::string join_path(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  size_t sep = last_separator(dir, true);
  std::string out(dir);
  // A backslash is added unless dir already ends in a separator or colon, so "C:" + "b" gives
  // "C:b".
  if (sep != dir.size() - 1) out += '\\';
  out += name;
  return out;
}

std::string parent_of(std::string_view path) {
  size_t sep = last_separator(path, false);
  if (sep == std::string_view::npos) {
    // Without a slash, a drive prefix is the parent ("C:b.yz1" gives "C:"); otherwise the result
    // is empty.
    size_t colon = path.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(path.substr(0, colon + 1));
  }
  // Roots keep their separator: "\b" gives "\", "C:\b" gives "C:\".
  if (sep == 0 || (sep == 2 && path[1] == ':')) return std::string(path.substr(0, sep + 1));
  return std::string(path.substr(0, sep));
}

std::string without_trailing_backslash(std::string path) {
  // Repeated trailing backslashes are all removed, but a lone "\" (size 1) and a drive root such
  // as "C:\" stay.
  while (path.size() > 1 && ends_with_backslash(path, acp_lead_byte) && !(path.size() == 3 && path[1] == ':'))
    path.pop_back();
  return path;
}

std::string full_path(const std::string& path) {
  char buf[MAX_PATH * 2];
  DWORD n = GetFullPathNameA(path.c_str(), sizeof buf, buf, nullptr);
  // On failure, or when the result does not fit (n is then the size needed), the input is returned
  // unchanged.
  if (n == 0 || n >= sizeof buf) return path;
  return std::string(buf, n);
}

std::string temp_name_in(std::string_view dir, std::string_view stem) {
  uint8_t r[6];
  // Six random bytes give twelve hex digits; hex holds them and the terminator.
  random_bytes(r, sizeof r);
  char hex[13];
  std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x%02x%02x", r[0], r[1], r[2], r[3], r[4], r[5]);
  return join_path(dir, std::string(stem) + hex + ".tmp");
}

}  // namespace yz1
