/*
 * Tests TFileStream and TMemoryStream: position and size arithmetic, and short reads compared with
 * ReadBuffer and WriteBuffer, which raise when fewer bytes move. It also covers the exception
 * texts for failed opens, share modes between two streams on one file, and CopyFrom between
 * streams.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pathutils.h"
#include "prefix_fixture.h"
#include "streams.h"
#include "strutils.h"

#include <windows.h>

namespace {

class Streams : public PrefixTest {};

TEST_F(Streams, WriteSeekReadAndResize) {
  std::string name = MakeFolder("rw") + "\\data.bin";
  {
    TFileStream f(name, fmCreate);
    f.WriteBuffer("hello world", 11);
    EXPECT_EQ(f.Size(), 11);
    EXPECT_EQ(f.Position(), 11);
    // Seek returns the new position: 11 - 5 = 6.
    EXPECT_EQ(f.Seek(-5, soEnd), 6);
    char buffer[8] = {};
    EXPECT_EQ(f.Read(buffer, 8), 5);  // only what is there
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(f.Read(buffer, 8), 0);
    f.SetPosition(0);
    // Overwriting the first byte turns "hello" into "Jello". SetSize(5) then cuts off " world" and
    // leaves position 1 untouched, since it lies within the new size.
    f.WriteBuffer("J", 1);
    f.SetSize(5);
    EXPECT_EQ(f.Size(), 5);
    EXPECT_EQ(f.Position(), 1);
    // A seek to before the start fails with -1.
    EXPECT_EQ(f.Seek(-1, soBeginning), -1);
  }
  TFileStream f(name, fmOpenRead);
  char buffer[6] = {};
  f.ReadBuffer(buffer, 5);
  EXPECT_STREQ(buffer, "Jello");
  // Fewer bytes than requested make ReadBuffer raise, where Read would only return the count.
  EXPECT_THROW(f.ReadBuffer(buffer, 1), EReadError);
  EXPECT_EQ(f.Write("x", 1), 0);  // opened for reading only
  EXPECT_THROW(f.WriteBuffer("x", 1), EWriteError);
}

TEST_F(Streams, OpenAndCreateErrorsNameTheFileAndTheReason) {
  std::string folder = MakeFolder("errors");
  std::string missingFolder = folder + "\\missing\\x.bin";
  try {
    TFileStream f(missingFolder, fmCreate);
    FAIL() << "created";
  } catch (const EFCreateError& e) {
    // The text holds the full expanded name in quotes, followed by the system message for the
    // error code.
    std::string expected = "Cannot create file \"" + ExpandFileName(missingFolder) + "\". " +
                           SysErrorMessage(ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(e.Message(), expected);
  }
  try {
    TFileStream f(folder + "\\none.bin", fmOpenRead);
    FAIL() << "opened";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file \"" + ExpandFileName(folder + "\\none.bin") + "\". " +
                               SysErrorMessage(ERROR_FILE_NOT_FOUND));
  }
  // A read-only file cannot be recreated or opened for writing, and stays as it was.
  std::string readOnly = folder + "\\ro.bin";
  { TFileStream(readOnly, fmCreate).WriteBuffer("keep", 4); }
  ASSERT_EQ(FileSetAttr(readOnly, FILE_ATTRIBUTE_READONLY), 0);
  EXPECT_THROW(TFileStream(readOnly, fmCreate), EFCreateError);
  EXPECT_THROW(TFileStream(readOnly, fmOpenReadWrite), EFOpenError);
  EXPECT_EQ(TFileStream(readOnly, fmOpenRead).Size(), 4);
}

TEST_F(Streams, ShareModesBetweenStreams) {
  std::string name = MakeFolder("share") + "\\s.bin";
  { TFileStream(name, fmCreate).WriteBuffer("abc", 3); }
  // Each row opens the first stream, then tries the second while the first is still open. The
  // first stream is destroyed at the end of each iteration, which frees the file for the next row.
  // The second open succeeds only if each stream's share mode allows the other's access. For
  // example, deny-read refuses a reader but admits a writer.
  struct Row { uint16_t first, second; bool secondOpens; } rows[] = {
      {fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
      {fmOpenRead | fmShareDenyWrite, fmOpenReadWrite | fmShareDenyNone, false},
      {fmOpenRead | fmShareDenyNone, fmOpenWrite | fmShareDenyNone, true},
      {fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyNone, false},
      {fmOpenReadWrite | fmShareDenyRead, fmOpenRead | fmShareDenyNone, false},
      {fmOpenReadWrite | fmShareDenyRead, fmOpenWrite | fmShareDenyNone, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.first) + " then " + std::to_string(r.second));
    TFileStream first(name, r.first);
    bool opened = true;
    try {
      TFileStream second(name, r.second);
    } catch (const EFOpenError&) {
      opened = false;
    }
    EXPECT_EQ(opened, r.secondOpens);
  }
}

TEST_F(Streams, MemoryStreamAndCopyFrom) {
  TMemoryStream m;
  m.WriteBuffer("abcdef", 6);
  EXPECT_EQ(m.Size(), 6);
  m.SetPosition(2);
  char two[3] = {};
  m.ReadBuffer(two, 2);
  EXPECT_STREQ(two, "cd");
  // Seeking past the end is allowed and returns the requested position.
  EXPECT_EQ(m.Seek(10, soBeginning), 10);
  m.WriteBuffer("z", 1);  // past the end: the gap reads as zeros
  EXPECT_EQ(m.Size(), 11);
  EXPECT_EQ(m.Memory()[8], 0);
  m.SetSize(3);
  // Shrinking below the position pulls the position back to the new end.
  EXPECT_EQ(m.Position(), 3);

  std::string name = MakeFolder("mem") + "\\copy.bin";
  {
    TFileStream f(name, fmCreate);
    EXPECT_EQ(f.CopyFrom(m, 0), 3);  // 0: the whole source from its start
  }
  TMemoryStream back;
  back.LoadFromFile(name);
  ASSERT_EQ(back.Size(), 3);
  EXPECT_EQ(std::memcmp(back.Memory(), "abc", 3), 0);
  back.SetPosition(1);
  TMemoryStream part;
  // Copying 2 bytes starts at the source's position 1, which gives "bc".
  EXPECT_EQ(part.CopyFrom(back, 2), 2);
  EXPECT_EQ(std::memcmp(part.Memory(), "bc", 2), 0);
  EXPECT_THROW(part.CopyFrom(back, 1), EReadError);  // nothing left in the source
}

}  // namespace
