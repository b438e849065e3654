// SIGINT and SIGTERM while an operation writes files. The handler only notes the signal, the
// one thing it may safely do; the operation sees the note between two pieces of data and stops,
// its temporary files are removed as it unwinds, and the signal is raised again once the
// earlier handlers are back, so the process ends (or its own handler runs) as it would have.
// A second signal before the operation stopped takes the earlier action at once.
#pragma once

namespace yz1 {

class InterruptGuard {
 public:
  // Installs the handlers while any guard lives (a signal the process ignores stays ignored).
  InterruptGuard();
  // The last guard restores the earlier handlers and raises a signal that arrived meanwhile.
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

  // Throws Error(YZ1_ERROR_USER_CANCEL) once a signal arrived.
  static void check();
};

}  // namespace yz1
