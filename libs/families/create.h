// Creating, updating and removing from archives of the families libarchive (or, for CAB,
// libgcab) writes. A changed archive is a new one written beside the old and renamed over it.
#pragma once
#include "cmdline.h"
#include "extract.h"

namespace arcfam {

int create(const Request& r, Output& out);

}  // namespace arcfam
