// The x (extract) and t (test) commands.
#pragma once
#include "cmdline.h"
#include "output.h"

namespace yz1 {

int run_extract(const Command& cmd, Output& out);
int run_test(const Command& cmd, Output& out);
int run_list(const Command& cmd, Output& out);

}  // namespace yz1
