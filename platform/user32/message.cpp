// The thread's message queue: posting, peeking, waiting, dispatching, and synchronous sends.
#include <chrono>
#include <deque>

#include "user32_private.h"

namespace winapi::user32 {
namespace {

// The process has one queue that every caller shares. Posted messages are kept in posting order.
// The quit request is held apart from the deque, so it is handed out only after no queued message
// matches the filter.
struct Queue {
  std::deque<MSG> messages;
  bool quit = false;
  int quit_code = 0;
};

Queue& queue() {
  // Allocated once and never deleted here, so the queue stays reachable while static destructors
  // run.
  static auto* q = new Queue();
  return *q;
}

// Climbs the parent chain from hwnd. A null or unknown hwnd gives false at once, so thread
// messages never match a window filter.
bool is_descendant_or_self(HWND hwnd, HWND ancestor) {
  for (Window* w = find_window(hwnd); w; w = find_window(w->parent))
    if (w->hwnd == ancestor) return true;
  return false;
}

bool matches(const MSG& m, HWND filter, UINT min, UINT max) {
  // A filter of -1 matches only thread messages, a null filter matches everything, and any other
  // filter matches that window and all of its descendants.
  if (filter == reinterpret_cast<HWND>(-1)) {
    if (m.hwnd) return false;
  } else if (filter && !is_descendant_or_self(m.hwnd, filter)) {
    return false;
  }
  // Both bounds zero means no range. Otherwise the range is inclusive: with min 0x100 and max
  // 0x109, a message 0x109 matches and 0x10A does not.
  if (min == 0 && max == 0) return true;
  return m.message >= min && m.message <= max;
}

// Copies the first match in posting order. When remove is false the message stays queued and the
// next call returns it again.
bool take(LPMSG out, HWND filter, UINT min, UINT max, bool remove) {
  auto& q = queue().messages;
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (!matches(*it, filter, min, max)) continue;
    *out = *it;
    // The erase invalidates it, but the loop returns right after.
    if (remove) q.erase(it);
    return true;
  }
  return false;
}

bool take_quit(LPMSG out, UINT min, UINT max, bool remove) {
  auto& q = queue();
  if (!q.quit) return false;
  // Quit is reported only when the range admits WM_QUIT. It carries no window, and wParam holds
  // the exit code. Removing it clears the flag, so a second GetMessageA goes back to waiting.
  if (!(min == 0 && max == 0) && (WM_QUIT < min || WM_QUIT > max)) return false;
  *out = MSG{};
  out->message = WM_QUIT;
  out->wParam = static_cast<WPARAM>(q.quit_code);
  if (remove) q.quit = false;
  return true;
}

DWORD tick() {
  using namespace std::chrono;
  // Steady-clock milliseconds cut to 32 bits, so the value wraps after 2^32 ms, about 49.7 days.
  // Only differences between stamps are meaningful.
  return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

void purge_messages(HWND hwnd) {
  auto& q = queue().messages;
  // erase returns the next element, so the walk continues without skipping entries.
  for (auto it = q.begin(); it != q.end();) it = it->hwnd == hwnd ? q.erase(it) : it + 1;
}

size_t queued_message_count() { return queue().messages.size(); }

}  // namespace winapi::user32

using namespace winapi::user32;

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Window* w = checked_window(hWnd);
  if (!w) return 0;
  // Same thread: the window procedure runs now, and may itself send (re-entrancy is allowed).
  WNDPROC proc = w->proc;
  // No queueing is involved. Nothing reads w after the call, so the procedure may destroy its own
  // window.
  return proc(hWnd, Msg, wParam, lParam);
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // A null hWnd posts a thread message with no window.
  if (hWnd && !find_window(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  MSG m{};
  m.hwnd = hWnd;
  m.message = Msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = tick();
  queue().messages.push_back(m);
  return TRUE;
}

void WINAPI PostQuitMessage(int nExitCode) {
  auto& q = queue();
  // Nothing is enqueued. Calling again overwrites the exit code, so the last call wins.
  q.quit = true;
  q.quit_code = nExitCode;
}

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (!lpMsg) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  bool remove = (wRemoveMsg & PM_REMOVE) != 0;
  // Search the queue, then let the driver bring in pending events and search again. Quit comes
  // last so that posted messages are seen first. This never blocks.
  if (take(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, remove)) return TRUE;
  driver().pump();
  if (take(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, remove)) return TRUE;
  return take_quit(lpMsg, wMsgFilterMin, wMsgFilterMax, remove) ? TRUE : FALSE;
}

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (!lpMsg) {
    SetLastError(ERROR_NOACCESS);
    return -1;
  }
  // Unlike PeekMessageA, this validates the filter. Null and -1 are accepted as the filters
  // described in matches.
  if (hWnd && hWnd != reinterpret_cast<HWND>(-1) && !find_window(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  for (;;) {
    // Returns -1 on error and 0 for WM_QUIT, whether posted or from PostQuitMessage. Otherwise it
    // loops, blocking in driver().wait() between rounds until something arrives.
    if (take(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true)) return lpMsg->message != WM_QUIT;
    driver().pump();
    if (take(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true)) return lpMsg->message != WM_QUIT;
    if (take_quit(lpMsg, wMsgFilterMin, wMsgFilterMax, true)) return FALSE;
    driver().wait();
  }
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
  // Keyboard input reaches the controls through the driver already; nothing to translate.
  (void)lpMsg;
  // Returns FALSE because no character message is ever produced.
  return FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
  if (!lpMsg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!lpMsg->hwnd) return 0;  // thread messages have no window procedure to go to
  Window* w = checked_window(lpMsg->hwnd);
  if (!w) return 0;
  WNDPROC proc = w->proc;
  return proc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}
