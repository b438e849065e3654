// Hidden message windows routing to a method: the archive layer's progress messages go this way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "messagewindow.h"

namespace {

// The comma operator makes setenv run during static initialization, so LQR_UI is already set when
// any test creates a window.
const int kDriver = (setenv("LQR_UI", "headless", 1), 0);

TEST(AllocateHWnd, MethodGetsMessagesAndDefaultsRemain) {
  UINT progress = RegisterWindowMessageA("wm_arcextract");
  std::vector<UINT> seen;
  // The method records every message id the window receives. For the registered progress message
  // it answers wParam + 1, so sending 41 gives 42.
  HWND wnd = AllocateHWnd([&](TMessage& m) {
    seen.push_back(m.Msg);
    if (m.Msg == progress) m.Result = static_cast<LRESULT>(m.WParam) + 1;
  });
  ASSERT_TRUE(IsWindow(wnd));
  EXPECT_FALSE(IsWindowVisible(wnd));
  EXPECT_EQ(SendMessageA(wnd, progress, 41, 0), 42);
  // Unhandled messages answer as DefWindowProcA would.
  SetWindowTextA(wnd, "abc");
  EXPECT_EQ(SendMessageA(wnd, WM_GETTEXTLENGTH, 0, 0), 3);
  PostMessageA(wnd, progress, 1, 0);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), progress), 2);

  DeallocateHWnd(wnd);
  EXPECT_FALSE(IsWindow(wnd));
  size_t before = seen.size();
  // After deallocation, SendMessageA returns 0 and the method is not called.
  EXPECT_EQ(SendMessageA(wnd, progress, 0, 0), 0);
  EXPECT_EQ(seen.size(), before);
  DeallocateHWnd(wnd);  // twice is harmless
}

TEST(AllocateHWnd, MethodMayDeallocateItsOwnWindow) {
  HWND wnd = nullptr;
  int calls = 0;
  wnd = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == WM_USER) {
      ++calls;
      DeallocateHWnd(wnd);
      m.Result = 5;
    }
  });
  // The method frees its own window in the middle of the send, and its result 5 still reaches the
  // caller.
  EXPECT_EQ(SendMessageA(wnd, WM_USER, 0, 0), 5);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(IsWindow(wnd));
}

}  // namespace
