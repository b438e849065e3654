// The x (extract) and t (test) commands.
#pragma once
#include "cmdline.h"
#include "output.h"
#include "windows.h"

namespace yz1 {

// window: the caller's, owner of the progress window (null: none).
int run_extract(const Command& cmd, Output& out, HWND window);
int run_test(const Command& cmd, Output& out);
int run_list(const Command& cmd, Output& out);

}  // namespace yz1
