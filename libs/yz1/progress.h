// "wm_arcextract" progress to the owner window registered with Yz1SetOwnerWindowEx (or to its
// progress procedure); a non-zero answer stops the operation. For a caller that passed its
// window and did not ask for silence, the library's own progress window shows the same
// progress, and its Cancel stops the operation likewise.
#pragma once
#include <cstdint>
#include <string>

#include "cmdline.h"
#include "format.h"
#include "progress_window.h"
#include "yz1.h"

namespace yz1 {

bool set_owner(HWND hwnd, YZ1_PROGRESS_PROC proc);
bool kill_owner(HWND hwnd);

class Progress {
 public:
  // caller: the window the main entry was given (null: none). total: bytes the run will handle.
  Progress(HWND caller, const Command& cmd, uint64_t total);
  bool active() const { return owner_ != nullptr || proc_ != nullptr || caller_ != nullptr; }
  // Describes the entry the next messages are about.
  void entry(const EntryInfo& e, const std::string& source, const std::string& dest, const char* mode,
             uint64_t compressed);
  // Sends `state` with `done` bytes of the entry; true when the receiver asked to stop.
  bool send(int state, uint64_t done);
  Yz1ExtractingInfoEx& info() { return info_; }

 private:
  HWND owner_ = nullptr;
  YZ1_PROGRESS_PROC proc_ = nullptr;
  UINT message_ = 0;
  Yz1ExtractingInfoEx info_{};
  // The progress window: opened when the archive is, closed at the end (or when this goes).
  HWND caller_ = nullptr;
  std::string caption_, archive_;
  ProgressWindow window_;
  uint64_t total_ = 0, finished_ = 0, current_ = 0;
};

// Listing fields shared by FindFirst/FindNext and progress records.
void attribute_text(uint32_t attributes, char out[8]);

}  // namespace yz1
