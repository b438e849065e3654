/*
 * Keeps one owner registration behind a mutex. Each Reporter copies it once when it is built, so a
 * later registration does not redirect a run already under way. send delivers each state to the
 * procedure, or else to the owner window, and drives the progress window.
 */
#include "progress_report.h"

#include <algorithm>
#include <mutex>

namespace arcprogress {

namespace {
std::mutex g_mutex;
HWND g_owner = nullptr;
LPARCHIVERPROC g_proc = nullptr;
}  // namespace

bool set_owner(HWND hwnd, LPARCHIVERPROC proc) {
  if (!hwnd && !proc) return false;
  std::lock_guard<std::mutex> lock(g_mutex);
  g_owner = hwnd;
  g_proc = proc;
  return true;
}

bool kill_owner(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_owner != hwnd) return false;
  g_owner = nullptr;
  g_proc = nullptr;
  return true;
}

Reporter::Reporter(const char* window_class, HWND caller, bool quiet, bool packing, const std::string& archive,
                   uint64_t total)
    : window_(window_class), total_(total) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    owner_ = g_owner;
    proc_ = g_proc;
  }
  // The message is registered only when something will receive it.
  if (owner_ || proc_) message_ = RegisterWindowMessageA("wm_arcextract");
  if (caller && !quiet && IsWindow(caller)) {
    caller_ = caller;
    archive_ = archive;
    // With no separator, find_last_of gives npos and npos + 1 wraps to 0, keeping the whole name;
    // "c:\x\a.zip" gives "a.zip".
    std::string name = archive_.substr(archive_.find_last_of("\\/:") + 1);
    caption_ = (packing ? "Packing " : "Extracting ") + name;
  }
}

void Reporter::entry(const std::string& name, uint64_t size) {
  // finished_ adds the previous entry's declared size: after entries of 100 and 50 bytes, done 20
  // shows 120 of 150.
  finished_ += current_;
  current_ = size;
  entry_name_ = name;
  if (window_.shown()) window_.entry(name);
}

bool Reporter::send(int state, uint64_t done) {
  if (!active()) return false;
  // Clamped to fit the 32-bit field.
  info_.WriteSize = DWORD(std::min<uint64_t>(done, 0xFFFFFFFFu));
  LRESULT r = 0;
  if (proc_)
    r = proc_(owner_, message_, UINT(state), &info_);
  else if (owner_)
    r = SendMessageA(owner_, message_, WPARAM(state), LPARAM(&info_));
  if (!caller_) return r != 0;
  if (state == kStateEnd) {
    window_.close();
    return r != 0;
  }
  if (!window_tried_) {
    window_tried_ = true;
    window_.open(caller_, caption_, archive_);
    if (!entry_name_.empty()) window_.entry(entry_name_);
  }
  if (state == kStateInProcess) window_.fraction(finished_ + done, total_);
  return window_.cancelled() || r != 0;
}

void attribute_text(uint32_t a, char out[8]) {
  const char letters[] = "rhsda";
  const uint32_t bits[] = {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
                           FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_ARCHIVE};
  // Read-only with archive gives "r---a"; out[5] to out[7] are zeros.
  for (int i = 0; i < 5; ++i) out[i] = (a & bits[i]) ? letters[i] : '-';
  out[5] = out[6] = out[7] = 0;
}

}  // namespace arcprogress
