#include "progress.h"

#include <algorithm>
#include <mutex>

#include "family.h"
#include "textconv.h"

namespace arcfam {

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

Progress::Progress() {
  std::lock_guard<std::mutex> lock(g_mutex);
  owner_ = g_owner;
  proc_ = g_proc;
  if (active()) message_ = RegisterWindowMessageA("wm_arcextract");
}

void attribute_text(uint32_t a, char out[8]) {
  const char letters[] = "rhsda";
  const uint32_t bits[] = {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
                           FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_ARCHIVE};
  for (int i = 0; i < 5; ++i) out[i] = (a & bits[i]) ? letters[i] : '-';
  out[5] = out[6] = out[7] = 0;
}

void Progress::entry(const EntryInfo& e, const std::string& dest) {
  if (!active()) return;
  info_ = TExtractingInfoEx{};
  info_.FileSize = static_cast<DWORD>(std::min<int64_t>(e.size, 0xFFFFFFFFll));
  copy_field(info_.SourceFileName, sizeof info_.SourceFileName, e.name);
  copy_field(info_.DestFileName, sizeof info_.DestFileName, dest);
  info_.CompressedSize = static_cast<DWORD>(std::min<int64_t>(e.compressed, 0xFFFFFFFFll));
  attribute_text(e.attributes, info_.Attribute);
  copy_field(info_.Mode, sizeof info_.Mode, family().mode);
}

bool Progress::send(int state, uint64_t done) {
  if (!active()) return false;
  info_.WriteSize = static_cast<DWORD>(std::min<uint64_t>(done, 0xFFFFFFFFu));
  LRESULT r;
  if (proc_)
    r = proc_(owner_, message_, static_cast<UINT>(state), &info_);
  else
    r = SendMessageA(owner_, message_, static_cast<WPARAM>(state), reinterpret_cast<LPARAM>(&info_));
  return r != 0;
}

}  // namespace arcfam
