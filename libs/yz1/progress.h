// "wm_arcextract" progress to the owner window registered with Yz1SetOwnerWindowEx (or to its
// progress procedure); a non-zero answer stops the operation.
#pragma once
#include <cstdint>
#include <string>

#include "format.h"
#include "yz1.h"

namespace yz1 {

bool set_owner(HWND hwnd, YZ1_PROGRESS_PROC proc);
bool kill_owner(HWND hwnd);

class Progress {
 public:
  Progress();
  bool active() const { return owner_ != nullptr || proc_ != nullptr; }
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
};

// Listing fields shared by FindFirst/FindNext and progress records.
void attribute_text(uint32_t attributes, char out[8]);

}  // namespace yz1
