// The c (create) command: walks the named files and folders below the base folder and writes a
// new archive under a temporary name, renamed over the archive name when complete.
#pragma once
#include "cmdline.h"
#include "output.h"

namespace yz1 {

// window: the caller's, owner of the progress window (null: none).
int run_pack(const Command& cmd, Output& out, HWND window);

}  // namespace yz1
