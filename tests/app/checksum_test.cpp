// Version identification: the checksum rule, the byte reader under it, the release table.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include <windows.h>

#include "app_fixture.h"
#include "filebytereader.h"
#include "versionid.h"

namespace {

std::string Repeat(size_t n, char c) { return std::string(n, c); }

// Worked sums: abc is 0x61+0x62+0x63 = 0x126. 258 bytes of 0xFE make 0xFFFC, and plus 3 that is
// 0xFFFF, which is kept. One more 1 gives 0x10000, folded to 0+1 = 1. 300 bytes of 0xFE total
// 76200 = 0x129A8, which folds to 0x29A9.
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
  // Each row gets its own file; PutFile creates c:\sums on the first one.
  for (size_t i = 0; i < std::size(rows); ++i) {
    std::string path = "c:\\sums\\row" + std::to_string(i) + ".bin";
    apptest::PutFile(path, rows[i].bytes);
    EXPECT_EQ(ComputeFileSum(path), rows[i].sum) << "row " << i << ": " << rows[i].what;
  }
}

// The rule byte by byte, as written: fold after every addition.
int32_t SumByteByByte(const std::string& bytes) {
  // Folds only above 0xFFFF, so 0xFFFF itself stays. The largest pre-fold value, 0xFFFF+0xFE,
  // folds to 0xFE, so one fold per byte is always enough.
  uint32_t sum = 0;
  for (unsigned char b : bytes) {
    if (b == 0xFF) continue;
    sum += b;
    if (sum > 0xFFFF) sum = (sum >> 16) + (sum & 0xFFFF);
  }
  return static_cast<int32_t>(sum);
}

// Blocks are summed whole and the stream reads 64 KiB at a time: the result must not depend on
// where a file ends relative to either.
TEST(ComputeFileSum, SameAsByteByByteAroundBlockEdges) {
  // Fixed seed: every run writes the same bytes.
  std::mt19937 random(11);
  // Sizes one below, at and one above 128 and 65536 bytes.
  const size_t sizes[] = {1, 127, 128, 129, 255, 256, 257, 65535, 65536, 65537, 3 * 65536 + 128, 3 * 65536 + 129};
  for (size_t size : sizes) {
    // High bytes fold often; runs of 0xFF make whole blocks that add nothing.
    std::string mixed(size, '\0'), high(size, '\xFE'), runs(size, '\xFF');
    for (size_t i = 0; i < size; ++i) {
      // mixed takes any byte. high is 0xFE with about a third 0xFF. runs keeps 0xFF except where i
      // % 300 is 201 to 299, where it gets 0 to 0xFE; that leaves runs of 201 0xFF bytes covering
      // whole 128-byte blocks.
      mixed[i] = static_cast<char>(random() & 0xFF);
      if (random() % 3 == 0) high[i] = '\xFF';
      if (i % 300 > 200) runs[i] = static_cast<char>(random() % 0xFF);
    }
    for (const std::string* bytes : {&mixed, &high, &runs}) {
      // PutFile recreates the same file for every case.
      apptest::PutFile("c:\\sums\\edge.bin", *bytes);
      EXPECT_EQ(ComputeFileSum("c:\\sums\\edge.bin"), SumByteByByte(*bytes)) << size << " bytes";
    }
  }
}

// The second identification of the same file is answered from the first, unless the file was
// replaced or changed in between.
TEST(FileSumMemo, ReadsAgainOnlyAfterAChange) {
  // The rows run in order on one file and one memo, each change applied to the state the previous
  // row left.
  const std::string path = "c:\\sums\\memo.exe";
  const std::string other = "c:\\sums\\memo.new";
  struct Row {
    const char* what;
    std::function<void()> change;
    int32_t sum;
  } rows[] = {
      {"unchanged", [] {}, 0x15E1},
      {"replaced by a rename", [&] {
         apptest::PutFile(other, apptest::BytesWithSum(0x0D02));
         ASSERT_TRUE(MoveFileExA(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
       }, 0x0D02},
      {"rewritten in place, another size", [&] { apptest::PutFile(path, "abc"); }, 0x0126},
      {"rewritten in place, same size, another time", [&] {
         // Writes abd over abc at the same size, then moves the last-write time 2^32
         // hundred-nanosecond units (about seven minutes) later, so only the time tells the memo
         // of the change; abd sums to 0x127.
         HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         ASSERT_NE(h, INVALID_HANDLE_VALUE);
         DWORD written = 0;
         ASSERT_TRUE(WriteFile(h, "abd", 3, &written, nullptr));
         FILETIME later{};
         ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &later));
         later.dwHighDateTime += 1;
         ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &later));
         CloseHandle(h);
       }, 0x0127},
      {"gone", [&] { ASSERT_TRUE(DeleteFileA(path.c_str())); }, 0},
  };
  // The memo's first answer is read from disk.
  apptest::PutFile(path, apptest::BytesWithSum(0x15E1));
  TFileSumMemo memo;
  EXPECT_EQ(memo.Sum(path), 0x15E1);
  for (const Row& row : rows) {
    row.change();
    EXPECT_EQ(memo.Sum(path), row.sum) << row.what;
  }
}

// A missing file, a missing folder, a folder and a name with an invalid character all give 0.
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

// Only exact sums are listed: 0x1000D02 shares its low 16 bits with the current release yet stays
// unlisted. The enum's numeric values are pinned too.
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
  // A block size of 2 over three bytes gives one full block, a short block of 1, then 0 at the
  // end. After a 0 block NextByte returns 0, not rcNoByteLeft.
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
  // An append-only mode opens but cannot read, while a+ reads a full block.
  EXPECT_EQ(reader.ReadBlock(), TFileByteReader::rcNotReadable);
  EXPECT_EQ(reader.Close(), TFileByteReader::rcOk);
  ASSERT_EQ(reader.Open("a+"), TFileByteReader::rcOk);
  EXPECT_EQ(reader.ReadBlock(), 2);
  EXPECT_EQ(reader.Close(), TFileByteReader::rcOk);
  TFileByteReader missing("c:\\sums\\none.bin", 128);
  // A failed open leaves the reader closed.
  EXPECT_EQ(missing.Open("rb"), TFileByteReader::rcFailed);
  EXPECT_FALSE(missing.IsOpen());
}

}  // namespace
