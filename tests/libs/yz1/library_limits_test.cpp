// Hostile archives that are sound as files: sizes that lie, sizes beyond the disk, names with a
// NUL, paths beyond the length limit, an index beyond the reader's limits. Each is refused
// with its own code, before anything is written where that is possible.
#include <gtest/gtest.h>

#include "codes.h"
#include "craft.h"
#include "crc.h"
#include "errors.h"
#include "io.h"
#include "writer.h"
#include "yz1_fixture.h"

using namespace yz1test;
namespace fs = std::filesystem;

namespace {

bool has_temporaries(const fs::path& root) {
  for (auto& e : fs::recursive_directory_iterator(root))
    if (e.path().filename().string().starts_with("~yz1")) return true;
  return false;
}

int list_code(const std::string& archive) {
  HARC h = api().OpenArchive(nullptr, archive.c_str(), 0);
  if (!h) return -2;
  Yz1IndivisualInfo info;
  int r = api().FindFirst(h, "*", &info);
  // Going on after a failed start gives the same reason, not another one.
  int next = api().FindNext(h, &info);
  api().CloseArchive(h);
  return r == next ? r : -3;
}

// The archive's only block and entry declare `declared` bytes, whatever the block expands to.
std::string declaring(const std::string& archive, uint64_t declared, uint32_t crc) {
  return with_index(archive, [&](yz1::Index& index) {
    index.blocks.at(0).raw_size = declared;
    index.total_raw = declared;
    index.entries.at(0).size = declared;
    index.entries.at(0).crc = crc;
  });
}

}  // namespace

TEST_F(Yz1Test, BlocksAreHeldToTheSizesTheIndexDeclares) {
  const std::string content(1 << 20, 'z');
  const std::string good = make_archive({{"bomb.bin", content}});
  struct Row {
    const char* what;
    uint64_t declared;
  } rows[] = {{"expands beyond what it declares", 4096}, {"ends before what it declares", 2 << 20}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The entry's CRC matches the bytes it declares, so only the block's size can tell.
    std::string prefix = content.substr(0, std::min<size_t>(content.size(), r.declared));
    uint32_t crc = yz1::crc32_update(0, prefix.data(), prefix.size());
    write_file(root_ / "bomb.yz1", declaring(good, r.declared, crc));
    fs::path out = dir("out");
    std::string text;
    EXPECT_EQ(run("x -y \"" + win(root_ / "bomb.yz1") + "\" \"" + win(out) + "\\\"", &text), YZ1_ERROR_CORRUPT)
        << text;
    EXPECT_TRUE(tree(out).empty());
    EXPECT_FALSE(has_temporaries(root_));
    EXPECT_EQ(api().CheckArchive(win(root_ / "bomb.yz1").c_str(), 0), FALSE);
    fs::remove_all(out);
  }
}

TEST_F(Yz1Test, SizesBeyondTheFreeSpaceAreRefusedBeforeAnythingIsWritten) {
  // 1 EiB declared: beyond any disk this runs on, so the real free-space query answers.
  const uint64_t huge = 1ull << 60;
  write_file(root_ / "huge.yz1", declaring(make_archive({{"huge.bin", "small"}}), huge, 0));
  fs::path out = root_ / "new" / "out";
  std::string text;
  EXPECT_EQ(run("x \"" + win(root_ / "huge.yz1") + "\" \"" + win(out) + "\\\"", &text), YZ1_ERROR_DISK_FULL);
  EXPECT_NE(text.find("not enough free space"), std::string::npos) << text;
  EXPECT_NE(text.find(std::to_string(huge) + " bytes"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(root_ / "new"));
}

TEST_F(Yz1Test, PathsBeyondTheLengthLimitAreRefusedBeforeAnyFolderIsMade) {
  fs::path out = dir("out");
  // "<out>\a\b\<name>" takes the out path, 5 characters and the name; 259 is the most.
  size_t room = 259 - win(out).size() - 5;
  struct Row {
    size_t name_length;
    int code;
  } rows[] = {{room, YZ1_OK}, {room + 1, YZ1_ERROR_CANNOT_WRITE}};
  for (const Row& r : rows) {
    SCOPED_TRACE("name of " + std::to_string(r.name_length));
    std::string name = "a/b/" + std::string(r.name_length, 'n');
    write_file(root_ / "long.yz1", make_archive({{"first.txt", "1"}, {name, "x"}}));
    std::string text;
    EXPECT_EQ(run("x -y \"" + win(root_ / "long.yz1") + "\" \"" + win(out) + "\\\"", &text), r.code) << text;
    if (r.code == YZ1_OK) {
      EXPECT_EQ(tree(out).size(), 4u);
    } else {
      EXPECT_NE(text.find("path too long (260 characters, at most 259)"), std::string::npos) << text;
      EXPECT_TRUE(tree(out).empty());
    }
    fs::remove_all(out);
    fs::create_directories(out);
  }
}

TEST_F(Yz1Test, NamesWithANulAreRefusedWhenPackingAndReading) {
  yz1::MemorySink sink;
  yz1::ArchiveWriter w(sink, yz1::WriterOptions{});
  yz1::EntryInfo e;
  e.name = std::string("a\0b", 3);
  try {
    w.begin_entry(e);
    ADD_FAILURE() << "a name with a NUL was taken";
  } catch (const yz1::Error& err) {
    EXPECT_EQ(err.code(), YZ1_ERROR_UNSAFE_NAME);
  }

  write_file(root_ / "nul.yz1", with_index(make_archive({{"shown.txt", "x"}}), [](yz1::Index& index) {
               index.entries.at(0).name[5] = '\0';  // "shown" NUL "txt"
             }));
  fs::path out = dir("out");
  std::string text;
  EXPECT_EQ(run("x \"" + win(root_ / "nul.yz1") + "\" \"" + win(out) + "\\\"", &text), YZ1_ERROR_CORRUPT);
  EXPECT_NE(text.find("NUL"), std::string::npos) << text;
  EXPECT_EQ(list_code(win(root_ / "nul.yz1")), YZ1_ERROR_CORRUPT);
  EXPECT_TRUE(tree(out).empty());
}

TEST_F(Yz1Test, AnIndexBeyondTheLimitGivesOneErrorEverywhere) {
  std::string archive = with_header(make_archive({{"a.txt", "a"}}), [](yz1::Header& h) {
    h.index_raw = yz1::kMaxIndexRaw + 1;
  });
  write_file(root_ / "big-index.yz1", archive);
  std::string path = win(root_ / "big-index.yz1");
  std::string text;
  EXPECT_EQ(run("x \"" + path + "\" \"" + win(dir("out")) + "\\\"", &text), YZ1_ERROR_NOT_SUPPORT);
  EXPECT_NE(text.find("archive index too large"), std::string::npos) << text;
  EXPECT_EQ(run("l \"" + path + "\"", &text), YZ1_ERROR_NOT_SUPPORT);
  // The handle opens on the sound header; the listing says why it cannot go on.
  EXPECT_EQ(list_code(path), YZ1_ERROR_NOT_SUPPORT);
  EXPECT_EQ(api().CheckArchive(path.c_str(), 0), FALSE);
}
