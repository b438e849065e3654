// "wm_arcextract" progress to the owner window registered with Yz1SetOwnerWindowEx (or to its
// progress procedure); a non-zero answer stops the operation. For a caller that passed its
// window and did not ask for silence (-i), the library's own progress window shows the same
// progress, and its Cancel stops the operation likewise (libs/common/progress_report.h).
#pragma once
#include <cstdint>
#include <string>

#include "cmdline.h"
#include "format.h"
#include "progress_report.h"
#include "yz1.h"

namespace yz1 {

using arcprogress::attribute_text;
using arcprogress::kill_owner;
using arcprogress::set_owner;

class Progress {
 public:
  // caller: the window the main entry was given (null: none). total: bytes the run will handle.
  Progress(HWND caller, const Command& cmd, uint64_t total);
  bool active() const { return reporter_.active(); }
  // Describes the entry the next messages are about.
  void entry(const EntryInfo& e, const std::string& source, const std::string& dest, const char* mode,
             uint64_t compressed);
  // Sends `state` with `done` bytes of the entry; true when the receiver asked to stop.
  bool send(int state, uint64_t done) { return reporter_.send(state, done); }
  Yz1ExtractingInfoEx& info() { return reporter_.info(); }

 private:
  arcprogress::Reporter reporter_;
};

}  // namespace yz1
