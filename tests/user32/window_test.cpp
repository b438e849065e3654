// The window table: classes, creation, handles, subclassing, text, destruction.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "commctrl.h"
#include "lqrui.h"
#include "windows.h"

namespace {

// Nothing is drawn and nothing waits: the null driver answers.
const int kDriver = (setenv("LQR_UI", "null", 1), 0);

// Preset into the last-error slot so a test can tell that a failing call wrote its own code.
constexpr DWORD kJunk = 0xDEADBEEF;

// Set only while DestructionOrder runs; while it is null, LoggingProc records nothing.
std::vector<std::string>* g_log = nullptr;

// Logs create, destroy and ncdestroy together with the window's text. On WM_CREATE, a create
// parameter of -1 returns -1 to refuse creation; any other value is stored in GWLP_USERDATA, which
// is where HandlesLongsAndText reads &cookie back.
LRESULT CALLBACK LoggingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (g_log && (msg == WM_CREATE || msg == WM_DESTROY || msg == WM_NCDESTROY)) {
    char name[64] = {};
    // The text is read during WM_CREATE, and the expected log ("create P") shows it is already set
    // by then.
    GetWindowTextA(hwnd, name, sizeof name);
    if (msg == WM_CREATE) g_log->push_back(std::string("create ") + name);
    if (msg == WM_DESTROY) g_log->push_back(std::string("destroy ") + name);
    if (msg == WM_NCDESTROY) g_log->push_back(std::string("ncdestroy ") + name);
  }
  if (msg == WM_CREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    if (cs->lpCreateParams == reinterpret_cast<void*>(-1)) return -1;  // refuse creation
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// Several tests register the same class, so "already exists" is accepted; any other failure fails
// the test.
void RegisterOnce(const char* name, WNDPROC proc) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  if (!RegisterClassA(&wc)) {
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  }
}

// Creates a LoggingWnd at (10, 20), 300 by 200. WS_CHILD is added only for a real parent, so
// nullptr and HWND_MESSAGE both give windows without it.
HWND Make(const char* text, HWND parent = nullptr, DWORD style = 0, void* param = nullptr) {
  RegisterOnce("LoggingWnd", LoggingProc);
  return CreateWindowExA(0, "LoggingWnd", text, style | (parent && parent != HWND_MESSAGE ? WS_CHILD : 0), 10, 20,
                         300, 200, parent, nullptr, nullptr, param);
}

TEST(WindowClass, RegistrationRules) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "DupClass";
  ATOM first = RegisterClassA(&wc);
  // Class atoms, like message ids, start at 0xC000.
  EXPECT_GE(first, 0xC000);
  wc.lpszClassName = "dupclass";  // class names ignore case
  SetLastError(kJunk);
  EXPECT_EQ(RegisterClassA(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  // An atom names the class as well as its text does.
  HWND byAtom = CreateWindowExA(0, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(first)), "", 0, 0, 0, 1, 1,
                                nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(byAtom, nullptr);
  DestroyWindow(byAtom);
  // Unregistering also ignores case: "DUPCLASS" removes "DupClass".
  EXPECT_TRUE(UnregisterClassA("DUPCLASS", nullptr));
  SetLastError(kJunk);
  EXPECT_EQ(CreateWindowExA(0, "DupClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  // A class without a window procedure is rejected.
  wc.lpfnWndProc = nullptr;
  SetLastError(kJunk);
  EXPECT_EQ(RegisterClassA(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(WindowTable, CreationFailures) {
  struct Row {
    const char* what;
    LPCSTR cls;
    DWORD style;
    HWND parent;
    void* param;
    DWORD error;
  };
  // Destroyed right away so that its handle is stale for the "destroyed parent" row.
  HWND gone = Make("gone");
  DestroyWindow(gone);
  RegisterOnce("LoggingWnd", LoggingProc);
  const Row rows[] = {
      {"unknown class", "NoSuchClass", 0, nullptr, nullptr, ERROR_CANNOT_FIND_WND_CLASS},
      {"child without parent", "LoggingWnd", WS_CHILD, nullptr, nullptr, ERROR_TLW_WITH_WSCHILD},
      {"destroyed parent", "LoggingWnd", WS_CHILD, gone, nullptr, ERROR_INVALID_WINDOW_HANDLE},
      {"WM_CREATE refuses", "LoggingWnd", 0, nullptr, reinterpret_cast<void*>(-1), ERROR_CANNOT_MAKE},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SetLastError(kJunk);
    HWND h = CreateWindowExA(0, r.cls, "x", r.style, 0, 0, 10, 10, r.parent, nullptr, nullptr, r.param);
    EXPECT_EQ(h, nullptr) << "row " << i << ": " << r.what;
    EXPECT_EQ(GetLastError(), r.error) << "row " << i << ": " << r.what;
  }
}

// cookie's address goes in as the create parameter, and LoggingProc stores it as GWLP_USERDATA.
TEST(WindowTable, HandlesLongsAndText) {
  int cookie = 7;
  HWND top = Make("Top", nullptr, 0, &cookie);
  ASSERT_TRUE(IsWindow(top));
  EXPECT_EQ(GetWindowLongPtrA(top, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&cookie));
  EXPECT_EQ(SetWindowLongPtrA(top, GWLP_USERDATA, 42), reinterpret_cast<LONG_PTR>(&cookie));
  EXPECT_EQ(GetWindowLongPtrA(top, GWLP_USERDATA), 42);
  SetLastError(kJunk);
  // An unknown index returns 0 and sets ERROR_INVALID_INDEX.
  EXPECT_EQ(GetWindowLongPtrA(top, 12345), 0);
  EXPECT_EQ(GetWindowLongPtrA(top, 12345), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));

  // Text: truncated to the buffer, always terminated, length without the terminator.
  EXPECT_TRUE(SetWindowTextA(top, "c:\\NORVANE\\LQRay3.0"));
  // The 19 characters are c, :, \, the seven of NORVANE, \, the five of LQRay, 3, . and 0.
  EXPECT_EQ(GetWindowTextLengthA(top), 19);
  char buf[8];
  std::memset(buf, 'Z', sizeof buf);
  // An 8-byte buffer holds 7 characters plus the terminator, giving "c:\NORV", and the count
  // returned is 7.
  EXPECT_EQ(GetWindowTextA(top, buf, sizeof buf), 7);
  EXPECT_STREQ(buf, "c:\\NORV");
  std::memset(buf, 'Z', sizeof buf);
  // A 1-byte buffer has room only for the terminator, so the count is 0.
  EXPECT_EQ(GetWindowTextA(top, buf, 1), 0);
  EXPECT_EQ(buf[0], 0);

  HWND child = Make("Child", top);
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(GetParent(top), nullptr);
  // Destroying the parent destroys the child too.
  EXPECT_TRUE(DestroyWindow(top));
  EXPECT_FALSE(IsWindow(child));
  SetLastError(kJunk);
  EXPECT_EQ(GetWindowLongPtrA(top, GWLP_USERDATA), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  SetLastError(kJunk);
  EXPECT_FALSE(DestroyWindow(top));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  // Handles are not reused: a fresh window never answers to a stale handle.
  HWND fresh = Make("Fresh");
  EXPECT_NE(fresh, top);
  EXPECT_NE(fresh, child);
  DestroyWindow(fresh);
}

// The expected log shows the order. A window gets WM_DESTROY before its children, and its children
// go in reverse creation order, B before A. Each child's subtree finishes completely before the
// next, and WM_NCDESTROY comes after all of a window's descendants are gone.
TEST(WindowTable, DestructionOrder) {
  std::vector<std::string> log;
  g_log = &log;
  HWND parent = Make("P");
  HWND a = Make("A", parent);
  Make("B", parent);
  Make("A1", a);
  DestroyWindow(parent);
  g_log = nullptr;
  const std::vector<std::string> expected = {"create P",  "create A",     "create B",     "create A1",
                                             "destroy P", "destroy B",    "ncdestroy B",  "destroy A",
                                             "destroy A1", "ncdestroy A1", "ncdestroy A", "ncdestroy P"};
  EXPECT_EQ(log, expected);
}

// Answers WM_USER with 1000 + wp.
LRESULT CALLBACK HalfProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER) return 1000 + static_cast<LRESULT>(wp);
  return DefWindowProcA(hwnd, msg, wp, lp);
}

WNDPROC g_previous = nullptr;
// Doubles what the previous procedure returns: for wp = 5, 2 × (1000 + 5) = 2010.
LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER) return 2 * CallWindowProcA(g_previous, hwnd, msg, wp, lp);
  return CallWindowProcA(g_previous, hwnd, msg, wp, lp);
}

TEST(WindowTable, Subclassing) {
  RegisterOnce("HalfWnd", HalfProc);
  HWND h = CreateWindowExA(0, "HalfWnd", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(SendMessageA(h, WM_USER, 5, 0), 1005);
  // Setting GWLP_WNDPROC returns the procedure it replaces, which SubclassProc then calls through.
  g_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
  EXPECT_EQ(g_previous, HalfProc);
  EXPECT_EQ(SendMessageA(h, WM_USER, 5, 0), 2010);
  EXPECT_EQ(GetWindowLongPtrA(h, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(SubclassProc));
  DestroyWindow(h);
}

// A message-only window reports no parent and stays invisible even after SW_SHOW. It still answers
// messages, giving 3 for the length of "msg".
TEST(WindowTable, MessageOnlyWindowsStayHidden) {
  HWND m = Make("msg", HWND_MESSAGE);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetParent(m), nullptr);
  ShowWindow(m, SW_SHOW);
  EXPECT_FALSE(IsWindowVisible(m));
  EXPECT_EQ(SendMessageA(m, WM_GETTEXTLENGTH, 0, 0), 3);
  DestroyWindow(m);
  EXPECT_FALSE(IsWindow(m));
}

// The progress bar control: its position stays inside its range, and each change answers the
// previous value.
TEST(BuiltInControls, ProgressBarKeepsItsPositionInRange) {
  HWND parent = Make("bars");
  ASSERT_NE(parent, nullptr);
  // The bar is a child of parent, so destroying parent at the end removes it as well.
  HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD, 0, 0, 100, 18, parent, nullptr, nullptr, nullptr);
  ASSERT_NE(bar, nullptr);
  struct Row {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    LRESULT answer;
    LRESULT position_after;
  } rows[] = {
      {PBM_GETPOS, 0, 0, 0, 0},                                  // starts at 0 of 0..100
      {PBM_SETPOS, 40, 0, 0, 40},
      {PBM_SETPOS, 250, 0, 40, 100},                             // clamped to the top
      {PBM_SETRANGE32, 0, 1000, MAKELONG(0, 100), 100},          // the old range, position kept
      {PBM_SETPOS, 999, 0, 100, 999},
      {PBM_SETRANGE32, 10, 500, MAKELONG(0, 1000), 500},         // a position above the new range follows it
      {PBM_SETPOS, static_cast<WPARAM>(-5), 0, 500, 10},         // and one below goes to the bottom
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    // Each message's return value is checked first, then the position it left behind.
    EXPECT_EQ(rows[i].answer, SendMessageA(bar, rows[i].msg, rows[i].wp, rows[i].lp));
    EXPECT_EQ(rows[i].position_after, SendMessageA(bar, PBM_GETPOS, 0, 0));
  }
  DestroyWindow(parent);
}

}  // namespace
