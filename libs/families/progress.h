// "wm_arcextract" progress to the owner window registered with SetOwnerWindowEx (or to its
// progress procedure); a non-zero answer stops the operation.
#pragma once
#include <cstdint>
#include <string>

#include "arcabi.h"
#include "reader.h"

namespace arcfam {

bool set_owner(HWND hwnd, LPARCHIVERPROC proc);
bool kill_owner(HWND hwnd);

class Progress {
 public:
  Progress();
  bool active() const { return owner_ != nullptr || proc_ != nullptr; }
  // Describes the entry the next messages are about.
  void entry(const EntryInfo& e, const std::string& dest);
  // Sends `state` with `done` bytes of the entry; true when the receiver asked to stop.
  bool send(int state, uint64_t done);

 private:
  HWND owner_ = nullptr;
  LPARCHIVERPROC proc_ = nullptr;
  UINT message_ = 0;
  TExtractingInfoEx info_{};
};

// The listing's attribute text: "rhsda" letters or '-'.
void attribute_text(uint32_t attributes, char out[8]);

}  // namespace arcfam
