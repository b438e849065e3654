// Registered messages, the queue (post, peek, get, quit, filters) and re-entrant sends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "windows.h"

namespace {

// Selects the null driver during static initialization, before any test calls a window function;
// the comma expression only gives setenv a place to run as a namespace-scope initializer.
const int kDriver = (setenv("LQR_UI", "null", 1), 0);
// Preset into the last-error slot so a test can tell that a failing call wrote its own error code.
constexpr DWORD kJunk = 0xDEADBEEF;

TEST(RegisterWindowMessage, IdsByName) {
  struct Row {
    const char* a;
    const char* b;
    bool same;
  };
  // Names compare without regard to case; a registered id must fall within 0xC000 to 0xFFFF.
  const Row rows[] = {
      {"wm_arcextract", "WM_ARCEXTRACT", true},
      {"wm_arcextract", "Wm_ArcExtract", true},
      {"wm_arcextract", "wm_arcextract2", false},
      {"LqrTestA", "LqrTestB", false},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    UINT a = RegisterWindowMessageA(rows[i].a), b = RegisterWindowMessageA(rows[i].b);
    EXPECT_GE(a, 0xC000u) << "row " << i;
    EXPECT_LE(a, 0xFFFFu) << "row " << i;
    EXPECT_EQ(a == b, rows[i].same) << "row " << i << ": " << rows[i].a << " / " << rows[i].b;
  }
  // A null name and an empty name are both rejected with ERROR_INVALID_PARAMETER.
  const char* bad[] = {nullptr, ""};
  for (const char* name : bad) {
    SetLastError(kJunk);
    EXPECT_EQ(RegisterWindowMessageA(name), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

// seen lists every WM_USER..WM_APP message the window handled; depth counts handlers still
// running, and max_depth keeps the deepest nesting reached.
struct Recorder {
  std::vector<UINT> seen;
  int depth = 0;
  int max_depth = 0;
};

// Handles only windows that carry a Recorder, and only messages in the WM_USER..WM_APP range. It
// returns wp plus whatever the nested send returns, so a send with wp = n yields n + (n-1) + ... +
// 0.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* rec = reinterpret_cast<Recorder*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (rec && msg >= WM_USER && msg < WM_APP) {
    rec->seen.push_back(msg);
    ++rec->depth;
    if (rec->depth > rec->max_depth) rec->max_depth = rec->depth;
    LRESULT r = static_cast<LRESULT>(wp);
    // Counting down by sending to itself: each level waits for the one below it.
    if (wp > 0) r += SendMessageA(hwnd, msg, wp - 1, lp);
    --rec->depth;
    // The window is destroyed only after its own nested sends have returned.
    if (msg == WM_USER + 99) DestroyWindow(hwnd);
    return r;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// The default parent HWND_MESSAGE gives a message-only window, nullptr gives a top-level window,
// and any other parent gives a WS_CHILD. Registration fails after the first call, and that failure
// is ignored.
HWND MakeRecorder(Recorder* rec, HWND parent = HWND_MESSAGE) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "Recorder";
  RegisterClassA(&wc);
  HWND h = CreateWindowExA(0, "Recorder", "", parent && parent != HWND_MESSAGE ? WS_CHILD : 0, 0, 0, 1, 1, parent,
                           nullptr, nullptr, nullptr);
  SetWindowLongPtrA(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(rec));
  return h;
}

// Empties the queue so that messages left by earlier tests cannot disturb the order checks.
void Drain() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

TEST(SendMessage, ReentrantAndSynchronous) {
  Recorder rec;
  HWND h = MakeRecorder(&rec);
  // 5 + 4 + 3 + 2 + 1 + 0, computed by six nested calls.
  EXPECT_EQ(SendMessageA(h, WM_USER, 5, 0), 15);
  // The six calls carry wp values 5 down to 0.
  EXPECT_EQ(rec.seen.size(), 6u);
  // Each level is still running when it sends the next one, so depth reaches 6.
  EXPECT_EQ(rec.max_depth, 6);
  // A window that destroys itself inside its own handler.
  EXPECT_EQ(SendMessageA(h, WM_USER + 99, 0, 0), 0);
  EXPECT_FALSE(IsWindow(h));
  SetLastError(kJunk);
  EXPECT_EQ(SendMessageA(h, WM_USER, 1, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// Four messages are posted in the order parent +1, other +2, child +3, thread +4. The checks then
// show which filters see each one.
TEST(MessageQueue, OrderFiltersAndRemoval) {
  Drain();
  Recorder ra, rb;
  HWND parent = MakeRecorder(&ra, nullptr);
  HWND child = MakeRecorder(&rb, parent);
  HWND other = MakeRecorder(&rb);
  ASSERT_TRUE(PostMessageA(parent, WM_USER + 1, 0, 0));
  ASSERT_TRUE(PostMessageA(other, WM_USER + 2, 0, 0));
  ASSERT_TRUE(PostMessageA(child, WM_USER + 3, 0, 0));
  ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 4, 0, 0));  // a thread message

  MSG m{};
  // Window filter: the window and its children; range filter; PM_NOREMOVE leaves it queued.
  ASSERT_TRUE(PeekMessageA(&m, parent, WM_USER + 3, WM_USER + 3, PM_NOREMOVE));
  EXPECT_EQ(m.hwnd, child);
  // With no range filter, the parent filter returns the earliest match, +1, before the child's +3.
  ASSERT_TRUE(PeekMessageA(&m, parent, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
  ASSERT_TRUE(PeekMessageA(&m, parent, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 3));
  // The messages for other and for the thread are still queued, but neither matches the parent
  // filter.
  EXPECT_FALSE(PeekMessageA(&m, parent, 0, 0, PM_REMOVE));
  // A window filter of -1 matches only thread messages, those posted with no window.
  ASSERT_TRUE(PeekMessageA(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 4));
  // A thread message has no window procedure to reach, so dispatching it returns 0.
  EXPECT_EQ(DispatchMessageA(&m), 0);

  // Dispatch of the remaining message reaches the window procedure.
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
  EXPECT_EQ(m.hwnd, other);
  EXPECT_EQ(DispatchMessageA(&m), 0);
  // child and other share rb, but only +2 was dispatched; the child's +3 was removed without
  // dispatch.
  EXPECT_EQ(rb.seen, std::vector<UINT>{WM_USER + 2});

  // Messages still queued for a destroyed window are dropped with it.
  PostMessageA(other, WM_USER + 5, 0, 0);
  DestroyWindow(other);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  SetLastError(kJunk);
  // Posting to a destroyed handle fails with ERROR_INVALID_WINDOW_HANDLE.
  EXPECT_FALSE(PostMessageA(other, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  DestroyWindow(parent);
}

TEST(MessageQueue, QuitComesAfterQueuedMessages) {
  Drain();
  Recorder rec;
  HWND h = MakeRecorder(&rec);
  // The quit request is posted before WM_USER+7, yet GetMessage returns it after that message.
  PostQuitMessage(3);
  PostMessageA(h, WM_USER + 7, 0, 0);
  MSG m{};
  EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 7));
  EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 3u);
  // The quit request is consumed once.
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  SetLastError(kJunk);
  HWND gone = h;
  DestroyWindow(h);
  // Filtering on a destroyed window makes GetMessage return -1 instead of waiting.
  EXPECT_EQ(GetMessageA(&m, gone, 0, 0), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace
