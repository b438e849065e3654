// Archive handles shared between threads: a close on one thread while another lists through the
// same handle must neither free the handle under the reader nor lose the close.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "codes.h"
#include "craft.h"
#include "yz1_fixture.h"

using namespace yz1test;

TEST_F(Yz1Test, ClosingAHandleWhileAnotherThreadListsThroughIt) {
  Entries files;
  for (int i = 0; i < 200; ++i) files.push_back({"f" + std::to_string(i) + ".txt", "x"});
  write_file(root_ / "many.yz1", make_archive(files));
  const std::string archive = win(root_ / "many.yz1");
  for (int round = 0; round < 50; ++round) {
    HARC h = api().OpenArchive(nullptr, archive.c_str(), 0);
    ASSERT_NE(h, nullptr);
    Yz1IndivisualInfo first;
    ASSERT_EQ(api().FindFirst(h, "*", &first), 0);
    std::atomic<bool> started{false};
    int last = 0;
    std::thread lister([&] {
      Yz1IndivisualInfo info;
      started = true;
      // Lists until the handle is gone; every answer is an entry, the end, or "not open".
      for (;;) {
        last = api().FindNext(h, &info);
        if (last == YZ1_ERROR_HARC_ISNOT_OPENED) break;
        if (last != 0) last = api().FindFirst(h, "*", &info);  // at the end: list again
        if (last == YZ1_ERROR_HARC_ISNOT_OPENED) break;
      }
    });
    while (!started) std::this_thread::yield();
    EXPECT_EQ(api().CloseArchive(h), 0);
    lister.join();
    EXPECT_EQ(last, YZ1_ERROR_HARC_ISNOT_OPENED);
    EXPECT_EQ(api().CloseArchive(h), YZ1_ERROR_HARC_ISNOT_OPENED);
  }
}
