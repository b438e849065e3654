// The application object: message boxes, failures shown to the user, processing messages.
#include <gtest/gtest.h>

#include <cstdlib>

#include "application.h"
#include "messagewindow.h"
#include "prefix_fixture.h"

namespace {

// The comma operator runs setenv during static initialization, before any test body runs; kDriver
// itself is just 0.
const int kDriver = (setenv("LQR_UI", "headless", 1), 0);

class ApplicationTest : public PrefixTest {};

// Each row runs its action with stdout captured, then compares the printed line: a kind word, then
// the text in quotes with quotes and backslashes escaped.
TEST_F(ApplicationTest, MessageBoxesAndFailures) {
  struct Row {
    const char* what;
    std::function<void()> act;
    const char* printed;
  };
  Application->SetTitle("Lumo-Q-Ray Update Program");
  const Row rows[] = {
      {"message box", [] { EXPECT_EQ(Application->MessageBox("Update Completed.", "Message", MB_OK), IDOK); },
       "message \"Message\" \"Update Completed.\"\n"},
      {"framework exception",
       [] {
         try {
           throw EFOpenError("Cannot open file \"c:\\x\"");
         } catch (...) {
           // Called inside catch (...) with no sender, so what is reported comes from the
           // exception currently being handled.
           Application->HandleException(nullptr);
         }
       },
       "error \"Cannot open file \\\"c:\\\\x\\\"\"\n"},
      {"standard exception",
       [] {
         try {
           throw std::runtime_error("line one\r\nline two");
         } catch (...) {
           // The message's CR LF pair is printed as one escaped newline.
           Application->HandleException(nullptr);
         }
       },
       "error \"line one\\nline two\"\n"},
      {"anything else",
       [] {
         try {
           throw 42;
         } catch (...) {
           Application->HandleException(nullptr);
         }
       },
       "error \"Unknown exception\"\n"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    testing::internal::CaptureStdout();
    rows[i].act();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), rows[i].printed) << "row " << i << ": " << rows[i].what;
  }
}

TEST_F(ApplicationTest, ProcessMessagesHandlesWhatIsQueued) {
  int seen = 0;
  HWND wnd = nullptr;
  wnd = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == WM_USER) {
      ++seen;
      // A handler may post more; they are handled in the same call.
      if (m.WParam < 3) PostMessageA(wnd, WM_USER, m.WParam + 10, 0);
    }
  });
  for (int i = 0; i < 3; ++i) PostMessageA(wnd, WM_USER, static_cast<WPARAM>(i), 0);
  // The three posted messages (WParam 0, 1, 2) each post one more (10, 11, 12), and those post
  // nothing. One call therefore handles six messages and leaves the queue empty.
  Application->ProcessMessages();
  EXPECT_EQ(seen, 6);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  DeallocateHWnd(wnd);
}

}  // namespace
