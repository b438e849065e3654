// Progress as every archiver library reports it: "wm_arcextract" messages with a
// TExtractingInfoEx to the owner window registered with the library's SetOwnerWindowEx (or to
// its progress procedure), and the library's own progress window for a caller that passed its
// window and did not ask for silence. A non-zero answer of the owner, or the window's Cancel,
// asks the library to stop.
#pragma once
#include <cstdint>
#include <string>

#include "arcabi.h"
#include "progress_window.h"

namespace arcprogress {

// The registration of SetOwnerWindowEx / KillOwnerWindowEx, one per library (its own copy of
// this code), safe to change while another thread works.
bool set_owner(HWND hwnd, LPARCHIVERPROC proc);
// Ends the registration of hwnd; false when another window (or none) is registered.
bool kill_owner(HWND hwnd);

// The states of "wm_arcextract" that every library sends.
enum : int { kStateBegin = 0, kStateInProcess = 1, kStateEnd = 2 };

class Reporter {
 public:
  // window_class: the library's class for its progress window. caller: the window the library's
  // command entry was given (null: none); quiet: the caller asked for no window. packing and
  // archive make the window's caption ("Packing a.zip", "Extracting a.zip"); total: the bytes the
  // run will handle, for the bar.
  Reporter(const char* window_class, HWND caller, bool quiet, bool packing, const std::string& archive,
           uint64_t total);
  bool active() const { return owner_ || proc_ || caller_; }
  // The record sent with every message; the library fills it for each entry.
  TExtractingInfoEx& info() { return info_; }
  // A new entry starts (its name in the code page, as the window shows it).
  void entry(const std::string& name, uint64_t size);
  // Sends `state` with `done` bytes of the current entry. The window opens with the first
  // message and closes with kStateEnd. True when the owner or the window's Cancel asked to stop.
  bool send(int state, uint64_t done);

 private:
  HWND owner_ = nullptr;
  LPARCHIVERPROC proc_ = nullptr;
  UINT message_ = 0;
  TExtractingInfoEx info_{};
  HWND caller_ = nullptr;
  std::string caption_, archive_, entry_name_;
  ProgressWindow window_;
  bool window_tried_ = false;
  uint64_t total_ = 0, finished_ = 0, current_ = 0;
};

// The listing's attribute text: "rhsda" letters or '-'.
void attribute_text(uint32_t attributes, char out[8]);

}  // namespace arcprogress
