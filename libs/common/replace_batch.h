// Every archiver library's way of putting extracted files in place: write completely, then
// replace. Each file is written under a temporary name beside its target and closed with its
// write-back started; commit() then flushes the volume once, renames each file over its target
// and flushes the volume once more (the folders' new names with it). A power loss leaves each
// target old or new, never torn, and no target ever holds part of a file. One flush per batch
// instead of two per file is what makes extraction keep pace with the disk.
//
// A batch commits by itself once it holds kCommitBytes or kCommitFiles, so the old copies of
// replaced files and the list of pending names stay bounded, unless it was made to wait for
// commit() (a caller that may still refuse the whole job late). Whatever is not committed when
// the batch goes (an error, a cancel, a signal unwinding) is removed: targets stay as they were.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "windows.h"

namespace arcfiles {

class ReplaceBatch {
 public:
  static constexpr uint64_t kCommitBytes = uint64_t(256) << 20;
  static constexpr size_t kCommitFiles = 4096;
  // Length of a temporary name: stem + 12 hex digits + ".tmp".
  static size_t temp_name_chars(const std::string& stem) { return stem.size() + 12 + 4; }

  // stem begins each temporary file's name ("~yz1"); placed(target) is called for each file
  // once it is in place, in the order the files were written.
  explicit ReplaceBatch(std::string stem, std::function<void(const std::string&)> placed = nullptr,
                        bool commit_when_full = true);
  ~ReplaceBatch();
  ReplaceBatch(const ReplaceBatch&) = delete;
  ReplaceBatch& operator=(const ReplaceBatch&) = delete;

  // Creates the temporary file for target in folder ("" for the current one) and returns its
  // handle, open for writing until finish() or drop(); INVALID_HANDLE_VALUE when it cannot be
  // created (GetLastError() tells why).
  HANDLE begin(const std::string& folder, const std::string& target);
  // The file begun last is complete: closes it and starts its write-back. attributes (0 for
  // none) are set on the target once it is in place. False when closing failed; the file is then
  // dropped. May commit the batch (see commit()).
  bool finish(DWORD attributes);
  // The file begun last is not wanted: closed and removed.
  void drop();
  // No file of the batch is wanted: all are removed, their targets stay as they were.
  void discard() {
    drop();
    remove_pending();
  }

  // Whether a finished file waits for target (names compared without ASCII case).
  bool holds(const std::string& target) const;

  // Puts every finished file in place. A read-only target is replaced. False on the first
  // failure, with GetLastError() set and failed_target() naming it: files before it are in
  // place (and flushed), the rest are removed.
  bool commit();
  const std::string& failed_target() const { return failed_; }

 private:
  struct Pending {
    std::string temp, target;
    DWORD attributes;
  };
  void remove_pending();

  std::string stem_;
  std::function<void(const std::string&)> placed_;
  HANDLE current_ = INVALID_HANDLE_VALUE;
  std::string current_temp_, current_target_;
  // Opened on the first temporary file before any data is written, so that the volume flush
  // reports every write-back failure of the batch; kept until the batch goes.
  HANDLE volume_ = INVALID_HANDLE_VALUE;
  std::vector<Pending> pending_;
  std::vector<std::string> keys_;  // sorted, ASCII case folded targets of pending_
  uint64_t pending_bytes_ = 0;
  std::string failed_;
  bool commit_when_full_;
};

}  // namespace arcfiles
