#include "interrupt.h"

#include <atomic>
#include <csignal>
#include <mutex>

#include "codes.h"
#include "errors.h"

namespace yz1 {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};

// The signal that arrived, 0 for none. Lock-free, so a handler on any thread may set it.
std::atomic<int> g_noted{0};
static_assert(std::atomic<int>::is_always_lock_free);

std::mutex g_mutex;  // guards what follows
int g_guards = 0;
struct sigaction g_previous[std::size(kSignals)];
bool g_installed[std::size(kSignals)] = {};

extern "C" void note_signal(int signal) {
  int none = 0;
  if (g_noted.compare_exchange_strong(none, signal)) return;
  // Asked twice: the operation is not stopping soon enough. signal() and raise() are
  // async-signal-safe.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

InterruptGuard::InterruptGuard() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_guards++ > 0) return;
  g_noted = 0;
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    g_installed[i] = false;
    if (sigaction(kSignals[i], nullptr, &g_previous[i]) != 0 || g_previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction mine = {};
    mine.sa_handler = note_signal;
    sigemptyset(&mine.sa_mask);
    mine.sa_flags = SA_RESTART;
    g_installed[i] = sigaction(kSignals[i], &mine, nullptr) == 0;
  }
}

InterruptGuard::~InterruptGuard() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (--g_guards > 0) return;
  for (size_t i = 0; i < std::size(kSignals); ++i)
    if (g_installed[i]) sigaction(kSignals[i], &g_previous[i], nullptr);
  int noted = g_noted.exchange(0);
  if (noted != 0) std::raise(noted);
}

void InterruptGuard::check() {
  if (g_noted != 0) throw Error(YZ1_ERROR_USER_CANCEL, "interrupted");
}

}  // namespace yz1
