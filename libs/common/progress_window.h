// An archiver library's own progress window, shown while it extracts or packs for a caller that
// passed a window and did not ask for silence: the archive's name, the current entry, a bar and
// a Cancel button. It is owned by the caller's window, which is disabled while it shows, and it
// is drawn by whatever display driver user32 uses (the headless one prints its opening and
// closing). Only the calling thread touches it.
#pragma once
#include <cstdint>
#include <string>

#include "windows.h"

namespace arcprogress {

class ProgressWindow {
 public:
  // class_name: the window class, one per library, so that each library's window runs its own
  // code whichever libraries the process loaded.
  explicit ProgressWindow(const char* class_name) : class_name_(class_name) {}
  ~ProgressWindow() { close(); }
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  // Shows the window over `owner` (a window of the caller) with the caption and the archive's
  // name; nothing when owner is not a window or the window cannot be made.
  void open(HWND owner, const std::string& caption, const std::string& archive);
  bool shown() const { return hwnd_ != nullptr; }
  void entry(const std::string& name);  // code-page text
  void fraction(uint64_t done, uint64_t total);
  // Lets the window handle what the user did (at most every few milliseconds); true once Cancel
  // or the close box was pressed.
  bool cancelled();
  // Hides and destroys the window and enables the owner again.
  void close();

 private:
  static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

  const char* class_name_;
  HWND hwnd_ = nullptr;
  HWND owner_ = nullptr;
  HWND entry_label_ = nullptr;
  HWND bar_ = nullptr;
  bool owner_disabled_ = false;  // this window disabled it, so gives it back
  bool cancelled_ = false;
  int position_ = -1;
  uint64_t last_pump_ms_ = 0;
};

}  // namespace arcprogress
