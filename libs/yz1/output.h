// The text the main entry leaves in the caller's output buffer: one line per event.
#pragma once
#include <algorithm>
#include <cstring>
#include <string>

#include "windows.h"

namespace yz1 {

class Output {
 public:
  void line(const std::string& s) {
    text_ += s;
    text_ += "\r\n";
  }
  // Copies as much as fits, always zero-terminated; nothing when there is no buffer.
  void copy_to(LPSTR buf, DWORD size) const {
    if (!buf || size == 0) return;
    size_t n = std::min<size_t>(text_.size(), size - 1);
    std::memcpy(buf, text_.data(), n);
    buf[n] = 0;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace yz1
