// Version identification: the checksum rule, the byte reader under it, the release table.
#include <gtest/gtest.h>

#include <string>

#include "app_fixture.h"
#include "filebytereader.h"
#include "versionid.h"

namespace {

std::string Repeat(size_t n, char c) { return std::string(n, c); }

TEST(ComputeFileSum, Rule) {
  struct Row {
    const char* what;
    std::string bytes;
    int32_t sum;
  } rows[] = {
      {"empty file", "", 0},
      {"abc", "abc", 0x0126},
      {"ten bytes 0xFF", Repeat(10, '\xFF'), 0},
      {"only 0x00 and 0xFF", std::string("\0\xFF\0\xFF\xFF", 5), 0},
      {"0xFF bytes never count, wherever they stand", "\xFF" "a\xFF" "bc\xFF", 0x0126},
      {"sum exactly 0xFFFF", Repeat(258, '\xFE') + Repeat(1, '\x03'), 0xFFFF},
      {"one more byte of 1 folds to 1", Repeat(258, '\xFE') + "\x03\x01", 1},
      {"300 bytes of 0xFE", Repeat(300, '\xFE'), 0x29A9},
      {"exactly one 128-byte block", Repeat(128, '\x01'), 128},
      {"exact multiple of 128 bytes", Repeat(256, '\x02'), 512},
      {"one byte past a block", Repeat(129, '\x01'), 129},
      {"a known release", apptest::BytesWithSum(0x15E1), 0x15E1},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    std::string path = "c:\\sums\\row" + std::to_string(i) + ".bin";
    apptest::PutFile(path, rows[i].bytes);
    EXPECT_EQ(ComputeFileSum(path), rows[i].sum) << "row " << i << ": " << rows[i].what;
  }
}

TEST(ComputeFileSum, UnreadableGivesZero) {
  apptest::MakeFolders("c:\\sums\\folder");
  apptest::PutFile("c:\\sums\\Named.EXE", "abc");
  const struct {
    const char* path;
    int32_t sum;
  } rows[] = {
      {"c:\\sums\\missing.exe", 0},
      {"c:\\no such folder\\LQRay.exe", 0},
      {"c:\\sums\\folder", 0},
      {"c:\\sums\\bad|name.exe", 0},
      {"c:\\SUMS\\named.exe", 0x0126},  // names are found regardless of case
  };
  for (const auto& row : rows) EXPECT_EQ(ComputeFileSum(row.path), row.sum) << row.path;
}

TEST(ClassifySum, Table) {
  const struct {
    int32_t sum;
    TVersionState state;
  } rows[] = {
      {0x15E1, vsUpdatable}, {0x90B0, vsUpdatable}, {0xF245, vsUpdatable}, {0x77DC, vsUpdatable},
      {0x0D02, vsCurrent},   {0, vsUnlisted},       {0x15E2, vsUnlisted},  {0xFFFF, vsUnlisted},
      {0x1000D02, vsUnlisted},
  };
  for (const auto& row : rows) EXPECT_EQ(ClassifySum(row.sum), row.state) << std::hex << row.sum;
  EXPECT_EQ(static_cast<int>(vsUnlisted), 0);
  EXPECT_EQ(static_cast<int>(vsUpdatable), 1);
  EXPECT_EQ(static_cast<int>(vsCurrent), 2);
}

TEST(FileByteReader, StatusCodes) {
  apptest::PutFile("c:\\sums\\reader.bin", "xyz");
  TFileByteReader reader("c:\\sums\\reader.bin", 2);
  EXPECT_EQ(reader.ReadBlock(), TFileByteReader::rcNotOpen);
  EXPECT_EQ(reader.Close(), TFileByteReader::rcNotOpen);
  ASSERT_EQ(reader.Open("rb"), TFileByteReader::rcOk);
  EXPECT_EQ(reader.Open("rb"), TFileByteReader::rcAlreadyOpen);
  EXPECT_EQ(reader.ReadBlock(), 2);
  EXPECT_EQ(reader.NextByte(), 'x');
  EXPECT_EQ(reader.NextByte(), 'y');
  EXPECT_EQ(reader.NextByte(), TFileByteReader::rcNoByteLeft);
  EXPECT_EQ(reader.ReadBlock(), 1);
  EXPECT_EQ(reader.NextByte(), 'z');
  EXPECT_EQ(reader.ReadBlock(), 0);
  EXPECT_EQ(reader.NextByte(), 0);  // nothing buffered
  EXPECT_EQ(reader.ReadBlock(), 0);  // stays exhausted
  EXPECT_EQ(reader.Close(), TFileByteReader::rcOk);
  EXPECT_EQ(reader.Close(), TFileByteReader::rcNotOpen);

  // A mode that does not read; reopening after a close is allowed.
  ASSERT_EQ(reader.Open("ab"), TFileByteReader::rcOk);
  EXPECT_EQ(reader.ReadBlock(), TFileByteReader::rcNotReadable);
  EXPECT_EQ(reader.Close(), TFileByteReader::rcOk);
  ASSERT_EQ(reader.Open("a+"), TFileByteReader::rcOk);
  EXPECT_EQ(reader.ReadBlock(), 2);
  EXPECT_EQ(reader.Close(), TFileByteReader::rcOk);
  TFileByteReader missing("c:\\sums\\none.bin", 128);
  EXPECT_EQ(missing.Open("rb"), TFileByteReader::rcFailed);
  EXPECT_FALSE(missing.IsOpen());
}

}  // namespace
