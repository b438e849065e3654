// Creating, updating and removing from archives of the families libarchive (or, for CAB,
// libgcab) writes. A changed archive is a new one written beside the old and renamed over it.
#pragma once
#include "cmdline.h"
#include "extract.h"

namespace arcfam {

// caller: the window the command entry was given, owner of the progress window (null: none).
// Stopped by the owner or the window's Cancel: ARC_ERROR_USER_CANCEL, the archive as it was.
int create(const Request& r, Output& out, HWND caller);

}  // namespace arcfam
