// The crash-test build of the updater: the process ends, as a kill would end it, right after
// the n-th change the update makes to the file system (n from LQR_KILL_AFTER_CHANGES).
#include <cstdlib>

#include "update/updatefsops.h"

namespace {
long gChangesLeft = 0;

void EndAfterEnoughChanges() {
  if (--gChangesLeft == 0) std::_Exit(86);
}

const bool kInstalled = [] {
  const char* n = std::getenv("LQR_KILL_AFTER_CHANGES");
  if (n && *n) {
    gChangesLeft = std::atol(n);
    GFileChangeHook = EndAfterEnoughChanges;
  }
  return true;
}();
}  // namespace
