/*
 * Extracted files are written under temporary names and later renamed over their targets in one
 * commit. begin creates a new temporary file, finish closes it and records it in pending_ and in
 * the sorted keys_ that holds searches, and commit flushes the volume, moves each pending file,
 * flushes again and reports each placed target to placed_. volume_ is opened on the batch's first
 * temporary file, serves both flushes and is closed only by the destructor. drop, discard and
 * remove_pending delete temporary files, so targets not yet renamed stay unchanged.
 */
#include "replace_batch.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "lqrfile.h"

namespace arcfiles {

namespace {

// Only A-Z are lowered, so "Dir\File.TXT" becomes "dir\file.txt" and every other byte is kept.
std::string key(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// random_device is static, so one device serves every call in the process. A separator is added
// unless the folder is empty or ends in '\', '/' or ':', so "" gives a name in the current folder.
std::string temp_path(const std::string& folder, const std::string& stem) {
  static std::random_device random;
  char hex[16];
  // Each half is masked to 24 bits, so "%06x" always prints exactly 6 digits: 12 in all, matching
  // temp_name_chars, plus the terminator within 16.
  std::snprintf(hex, sizeof hex, "%06x%06x", random() & 0xFFFFFF, random() & 0xFFFFFF);
  std::string path = folder;
  if (!path.empty() && path.back() != '\\' && path.back() != '/' && path.back() != ':') path += '\\';
  return path + stem + hex + ".tmp";
}

}  // namespace

ReplaceBatch::ReplaceBatch(std::string stem, std::function<void(const std::string&)> placed, bool commit_when_full)
    : stem_(std::move(stem)), placed_(std::move(placed)), commit_when_full_(commit_when_full) {}

ReplaceBatch::~ReplaceBatch() {
  discard();
  if (volume_ != INVALID_HANDLE_VALUE) CloseHandle(volume_);
}

HANDLE ReplaceBatch::begin(const std::string& folder, const std::string& target) {
  // An unfinished earlier file is closed and deleted before another begins.
  drop();
  // CREATE_NEW refuses an existing name, so a random collision tries a new name, up to 16 times.
  // Any other error returns at once with CreateFileA's error.
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string temp = temp_path(folder, stem_);
    HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD e = GetLastError();
      if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) continue;
      return INVALID_HANDLE_VALUE;
    }
    current_ = h;
    current_temp_ = std::move(temp);
    current_target_ = target;
    if (volume_ == INVALID_HANDLE_VALUE) {
      // Read access with full sharing lets this open succeed while current_ holds write access to
      // the same file.
      volume_ = CreateFileA(current_temp_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
      if (volume_ == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        drop();
        // drop's CloseHandle and DeleteFileA may overwrite the error, so the open failure is
        // restored.
        SetLastError(e);
        return INVALID_HANDLE_VALUE;
      }
    }
    return h;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

bool ReplaceBatch::finish(DWORD attributes) {
  if (current_ == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  // The size is read before closing, for pending_bytes_. The first error is kept: a failed close
  // is reported only when these calls succeeded.
  bool ok = GetFileSizeEx(current_, &size) != FALSE && lqr_StartWriteBack(current_) != FALSE;
  DWORD error = ok ? 0 : GetLastError();
  if (!CloseHandle(current_) && ok) {
    ok = false;
    error = GetLastError();
  }
  current_ = INVALID_HANDLE_VALUE;
  if (!ok) {
    DeleteFileA(current_temp_.c_str());
    failed_ = current_target_;
    SetLastError(error);
    return false;
  }
  std::string k = key(current_target_);
  // upper_bound keeps keys_ sorted, duplicates included, as binary_search in holds needs.
  keys_.insert(std::upper_bound(keys_.begin(), keys_.end(), k), std::move(k));
  pending_.push_back(Pending{std::move(current_temp_), std::move(current_target_), attributes});
  pending_bytes_ += uint64_t(size.QuadPart);
  // The 4096th file, or the file that brings the total to 256 MiB, triggers commit, and finish
  // then returns commit's result.
  if (commit_when_full_ && (pending_bytes_ >= kCommitBytes || pending_.size() >= kCommitFiles)) return commit();
  return true;
}

void ReplaceBatch::drop() {
  if (current_ == INVALID_HANDLE_VALUE) return;
  CloseHandle(current_);
  current_ = INVALID_HANDLE_VALUE;
  DeleteFileA(current_temp_.c_str());
}

bool ReplaceBatch::holds(const std::string& target) const {
  return std::binary_search(keys_.begin(), keys_.end(), key(target));
}

bool ReplaceBatch::commit() {
  // An empty batch does no flush and leaves failed_ as it was.
  if (pending_.empty()) return true;
  failed_.clear();
  // The data of every file is on disk before any of them takes its target's name.
  if (!lqr_FlushVolume(volume_)) {
    DWORD e = GetLastError();
    failed_ = pending_.front().target;
    remove_pending();
    SetLastError(e);
    return false;
  }
  size_t placed = 0;
  DWORD error = 0;
  // placed counts renamed files. The loop stops at the first failure, so later files are never
  // moved.
  for (; placed < pending_.size(); ++placed) {
    const Pending& p = pending_[placed];
    bool moved = MoveFileExA(p.temp.c_str(), p.target.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
    if (!moved && GetLastError() == ERROR_ACCESS_DENIED) {
      // A read-only file is replaced as the caller asked; anything else stays refused.
      DWORD a = GetFileAttributesA(p.target.c_str());
      if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY) && !(a & FILE_ATTRIBUTE_DIRECTORY) &&
          SetFileAttributesA(p.target.c_str(), a & ~DWORD(FILE_ATTRIBUTE_READONLY)))
        moved = MoveFileExA(p.temp.c_str(), p.target.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
      else
        SetLastError(ERROR_ACCESS_DENIED);
    }
    if (!moved || (p.attributes && !SetFileAttributesA(p.target.c_str(), p.attributes))) {
      error = GetLastError();
      failed_ = p.target;
      if (moved) ++placed;  // in place, only its attributes are wrong
      break;
    }
  }
  // The new names (and the folders holding them) last, even those before a failure.
  if (placed > 0 && !lqr_FlushVolume(volume_) && !error) {
    error = GetLastError();
    failed_ = pending_.front().target;
  }
  // Placed entries are moved out before remove_pending deletes the rest, so placed_ still sees
  // them in write order.
  std::vector<Pending> done(std::make_move_iterator(pending_.begin()),
                            std::make_move_iterator(pending_.begin() + std::ptrdiff_t(placed)));
  pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(placed));
  remove_pending();
  if (placed_)
    for (const Pending& p : done) placed_(p.target);
  if (error) {
    SetLastError(error);
    return false;
  }
  return true;
}

// current_ is untouched: only finished files are deleted, and the name keys and byte count start
// again from zero.
void ReplaceBatch::remove_pending() {
  for (const Pending& p : pending_) DeleteFileA(p.temp.c_str());
  pending_.clear();
  keys_.clear();
  pending_bytes_ = 0;
}

}  // namespace arcfiles
