#include "progress.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "textconv.h"

namespace yz1 {

namespace {
std::mutex g_mutex;
HWND g_owner = nullptr;
YZ1_PROGRESS_PROC g_proc = nullptr;
}  // namespace

bool set_owner(HWND hwnd, YZ1_PROGRESS_PROC proc) {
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

Progress::Progress(HWND caller, const Command& cmd, uint64_t total) : total_(total) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    owner_ = g_owner;
    proc_ = g_proc;
  }
  if (owner_ || proc_) message_ = RegisterWindowMessageA("wm_arcextract");
  // -i: the caller shows progress itself.
  if (caller && !cmd.quiet && IsWindow(caller)) {
    caller_ = caller;
    archive_ = cmd.archive;
    std::string name = archive_.substr(archive_.find_last_of("\\/:") + 1);
    caption_ = (cmd.verb == 'c' ? "Packing " : "Extracting ") + name;
  }
}

void attribute_text(uint32_t a, char out[8]) {
  const char letters[] = "rhsda";
  const uint32_t bits[] = {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
                           FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_ARCHIVE};
  for (int i = 0; i < 5; ++i) out[i] = (a & bits[i]) ? letters[i] : '-';
  out[5] = out[6] = out[7] = 0;
}

void Progress::entry(const EntryInfo& e, const std::string& source, const std::string& dest, const char* mode,
                     uint64_t compressed) {
  if (!active()) return;
  finished_ += current_;
  current_ = e.size;
  if (window_.shown()) {
    // The entry's name as stored, in the code page, with Windows separators.
    std::string name = utf8_to_acp_lossy(e.name);
    for (char& c : name)
      if (c == '/') c = '\\';
    window_.entry(name);
  }
  info_ = Yz1ExtractingInfoEx{};
  info_.FileSize = DWORD(std::min<uint64_t>(e.size, 0xFFFFFFFFu));
  copy_field(info_.SourceFileName, sizeof info_.SourceFileName, source);
  copy_field(info_.DestFileName, sizeof info_.DestFileName, dest);
  info_.CompressedSize = DWORD(std::min<uint64_t>(compressed, 0xFFFFFFFFu));
  info_.Crc = e.crc;
  info_.Ratio = WORD(e.size ? std::min<uint64_t>(compressed * 1000 / e.size, 0xFFFF) : 0);
  info_.DosDate = e.dos_date;
  info_.DosTime = e.dos_time;
  attribute_text(e.attributes, info_.Attribute);
  copy_field(info_.Mode, sizeof info_.Mode, mode);
}

bool Progress::send(int state, uint64_t done) {
  if (!active()) return false;
  info_.WriteSize = DWORD(std::min<uint64_t>(done, 0xFFFFFFFFu));
  LRESULT r = 0;
  if (proc_)
    r = proc_(owner_, message_, UINT(state), &info_);
  else if (owner_)
    r = SendMessageA(owner_, message_, WPARAM(state), LPARAM(&info_));
  if (!caller_) return r != 0;
  if (state == YZ1_STATE_OPEN) window_.open(caller_, caption_, archive_);
  if (state == YZ1_STATE_END) {
    window_.close();
    return r != 0;
  }
  if (state == YZ1_STATE_INPROCESS) window_.fraction(finished_ + done, total_);
  return window_.cancelled() || r != 0;
}

}  // namespace yz1
