// Progress of an extraction or of packing: "wm_arcextract" to the owner window registered with
// SetOwnerWindowEx (or to its progress procedure), and the library's own progress window for a
// caller that passed its window and did not ask for silence (libs/common/progress_report.h).
// A non-zero answer, or the window's Cancel, stops the operation.
#pragma once
#include <cstdint>
#include <string>

#include "cmdline.h"
#include "progress_report.h"
#include "reader.h"

namespace arcfam {

using arcprogress::attribute_text;
using arcprogress::kill_owner;
using arcprogress::set_owner;

class Progress {
 public:
  // caller: the window the command entry was given (null: none); total: the bytes to write.
  Progress(HWND caller, const Request& r, uint64_t total);
  // Describes the entry the next messages are about: where it is read from and written to.
  void entry(const EntryInfo& e, const std::string& source, const std::string& dest);
  // Sends `state` with `done` bytes of the entry; true when the receiver asked to stop.
  bool send(int state, uint64_t done) { return reporter_.send(state, done); }

 private:
  arcprogress::Reporter reporter_;
};

}  // namespace arcfam
