// The library through its entry points: packing and extracting real folders, listing,
// passwords, damaged archives, hostile names, progress messages and the smaller entries.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>

#include "codes.h"
#include "format.h"
#include "io.h"
#include "reader.h"
#include "writer.h"
#include "yz1_fixture.h"

using namespace yz1test;
namespace fs = std::filesystem;

namespace {

// Gives the same text for the same seed and length: words are drawn by rng() % 6 until there are
// at least n bytes.
std::string text_of(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  static const char* words[] = {"lorem ", "ipsum ", "dolor\n", "sit ", "amet ", "\xE6\x97\xA5\xE6\x9C\xAC "};
  std::string s;
  while (s.size() < n) s += words[rng() % 6];
  // Cut to exactly n bytes, even inside a multibyte word, so each file has the size asked for.
  s.resize(n);
  return s;
}

const std::string kJapaneseDir = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";                        // 日本語
const std::string kJapaneseFile = "\xE3\x83\x9E\xE3\x83\x8B\xE3\x83\xA5\xE3\x82\xA2\xE3\x83\xAB.txt";  // マニュアル.txt

// A small application folder: an empty file and folder, nested folders, Japanese names and
// many small files.
void make_sample(const fs::path& src) {
  Yz1Test::write_file(src / "empty.dat", "");
  Yz1Test::write_file(src / "LQRPack/LQRay.exe", text_of(200000, 1));
  Yz1Test::write_file(src / "LQRPack/a/b/c/deep.txt", text_of(1234, 2));
  Yz1Test::write_file(src / "LQRPack" / kJapaneseDir / kJapaneseFile, text_of(5000, 3));
  // The loop's sizes are i * 7 bytes, so f0.ini is a second empty file and f149.ini has 1043
  // bytes.
  for (int i = 0; i < 150; ++i)
    Yz1Test::write_file(src / ("LQRPack/many/f" + std::to_string(i) + ".ini"), text_of(size_t(i * 7), 10 + i));
  // Made last and left empty, so it shows only as a folder key in tree and must survive the round
  // trip as a folder.
  fs::create_directories(src / "LQRPack/empty-folder");
}

std::vector<std::string> temporaries(const fs::path& root) {
  std::vector<std::string> out;
  for (auto& e : fs::recursive_directory_iterator(root))
    if (e.path().filename().string().starts_with("~yz1")) out.push_back(e.path().string());
  return out;
}

// Lists an archive through OpenArchive/FindFirst/FindNext.
int list(const std::string& archive, std::vector<std::string>* names, const char* password = nullptr) {
  HARC h = api().OpenArchive(nullptr, archive.c_str(), 0);
  // -2 marks a failed open.
  if (!h) return -2;
  // The password is set on this handle only; with none, the handle relies on the process-wide
  // default.
  if (password) api().SetDefaultPassword(h, password);
  Yz1IndivisualInfo info;
  int r = api().FindFirst(h, "*", &info);
  int first = r;
  while (r == 0) {
    if (names) names->push_back(info.FileName);
    r = api().FindNext(h, &info);
  }
  api().CloseArchive(h);
  // Only the FindFirst result is returned; the nonzero code that ends the FindNext loop is the
  // normal end of the listing.
  return first == 0 ? 0 : first;
}

}  // namespace

TEST_F(Yz1Test, FolderRoundTripsWithAndWithoutPassword) {
  struct Row {
    const char* switches;
    const char* password;
  } rows[] = {{"", nullptr}, {"-c19 ", nullptr}, {"-y0 ", nullptr}, {"-b1 ", "K3B7F1G5J9M"}, {"", "\x83\x70\x83\x58"},
              {"-k0 ", "K3B7F1G5J9M"}};
  fs::path src = dir("src");
  make_sample(src);
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    // Each row that has a password adds "-p<password> " to both the pack and the extract command
    // lines.
    std::string pw = rows[i].password ? std::string("-p") + rows[i].password + " " : "";
    fs::path out = dir("out" + std::to_string(i));
    std::string archive = win(root_ / ("pack" + std::to_string(i) + ".yz1"));
    std::string text;
    // Each folder argument ends in a backslash before its closing quote.
    ASSERT_EQ(run("c -+ " + std::string(rows[i].switches) + pw + "\"" + archive + "\" \"" + win(src) + "\\\"", &text),
              0)
        << text;
    ASSERT_EQ(run("x -+ -y " + pw + "\"" + archive + "\" \"" + win(out) + "\\\"", &text), 0) << text;
    // tree lists folders as well as files, so this also checks the empty file and the empty
    // folder.
    EXPECT_EQ(tree(out), tree(src));
    std::vector<std::string> names;
    EXPECT_EQ(list(archive, &names, rows[i].password), 0);
    // The listing must hold one entry for each file and each folder that tree finds in the source.
    EXPECT_EQ(names.size(), tree(src).size());
    // Listed names come in the code page with backslashes, so the expected name is built the same
    // way.
    EXPECT_NE(std::find(names.begin(), names.end(), acp("LQRPack\\" + kJapaneseDir + "\\" + kJapaneseFile)),
              names.end());
    // The type depends only on whether a password was given, whatever the other switches are.
    EXPECT_EQ(api().GetArchiveType(archive.c_str()), rows[i].password ? YZ1_TYPE_PROTECTED : YZ1_TYPE_PLAIN);
  }
}

TEST_F(Yz1Test, ListingNeedsThePasswordOfAProtectedArchive) {
  fs::path src = dir("src");
  write_file(src / "secret-name.txt", "x");
  std::string archive = win(root_ / "p.yz1");
  ASSERT_EQ(run("c -pright \"" + archive + "\" \"" + win(src) + "\\\""), 0);
  // The entry name does not appear anywhere in the raw bytes of the protected archive.
  EXPECT_EQ(read_file(root_ / "p.yz1").find("secret-name"), std::string::npos);
  // No password and a wrong one both fail at FindFirst with the password code.
  EXPECT_EQ(list(archive, nullptr), YZ1_ERROR_PASSWORD);
  EXPECT_EQ(list(archive, nullptr, "wrong"), YZ1_ERROR_PASSWORD);
  std::vector<std::string> names;
  EXPECT_EQ(list(archive, &names, "right"), 0);
  EXPECT_EQ(names, std::vector<std::string>{"secret-name.txt"});
  // The process-wide default password serves handles that have none.
  api().SetDefaultPassword(nullptr, "right");
  EXPECT_EQ(list(archive, nullptr), 0);
  // Cleared again so later tests, which share the process, do not inherit it.
  api().SetDefaultPassword(nullptr, nullptr);
  // With the default cleared, the check has no password for the protected archive and answers
  // FALSE.
  EXPECT_TRUE(api().CheckArchive(win(root_ / "p.yz1").c_str(), 0) == FALSE);
}

TEST_F(Yz1Test, WrongPasswordWritesNothing) {
  // The lightest key derivation (-k0) guards the data just as well against a wrong password.
  struct Row {
    const char* switches;
    uint64_t ops, mem;
  } rows[] = {{"", yz1::kDefaultOpsLimit, yz1::kDefaultMemLimit}, {"-k0 ", yz1::kLightOpsLimit, yz1::kLightMemLimit}};
  fs::path src = dir("src");
  make_sample(src);
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].switches);
    fs::path out = dir("out" + std::to_string(i));
    fs::path file = root_ / ("p" + std::to_string(i) + ".yz1");
    std::string archive = win(file);
    ASSERT_EQ(run("c -pright " + std::string(rows[i].switches) + "\"" + archive + "\" \"" + win(src) + "\\\""), 0);
    std::string bytes = read_file(file);
    // The key derivation limits are read back from the archive's own header, so the switch's
    // effect is checked where it is stored.
    yz1::Header h = yz1::decode_header(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(h.ops_limit, rows[i].ops);
    EXPECT_EQ(h.mem_limit, rows[i].mem);
    // A wrong password and a missing one must both fail, and the tree check below covers both
    // runs.
    EXPECT_EQ(run("x -y -pwrong \"" + archive + "\" \"" + win(out) + "\\\""), YZ1_ERROR_PASSWORD);
    EXPECT_EQ(run("x -y \"" + archive + "\" \"" + win(out) + "\\\""), YZ1_ERROR_PASSWORD);
    EXPECT_TRUE(tree(out).empty());
  }
}

TEST_F(Yz1Test, DamagedArchivesAreReportedAndLeaveNoPartialFiles) {
  fs::path src = dir("src");
  // One large file whose damage can only show at its end, and a small one after it.
  write_file(src / "big.bin", text_of(3 << 20, 5));
  write_file(src / "z-last.txt", "last");
  // Every damage case runs twice, once on a plain archive and once on a protected one.
  for (const char* pw : {"", "-ppw "}) {
    fs::path good = root_ / "good.yz1";
    ASSERT_EQ(run(std::string("c ") + pw + "\"" + win(good) + "\" \"" + win(src) + "\\\""), 0);
    std::string bytes = read_file(good);
    struct Row {
      const char* what;
      std::string bytes;
      int code;
    } rows[] = {
        {"cut in the header", bytes.substr(0, 50), YZ1_ERROR_UNEXPECTED_EOF},
        {"cut in the data", bytes.substr(0, bytes.size() / 2), YZ1_ERROR_UNEXPECTED_EOF},
        {"last byte missing", bytes.substr(0, bytes.size() - 1), YZ1_ERROR_UNEXPECTED_EOF},
        {"bit flipped in the data", bytes, YZ1_ERROR_CORRUPT},
        {"bit flipped in the index", bytes, YZ1_ERROR_CORRUPT},
        {"not an archive", "MZ plain text, not an archive at all", YZ1_ERROR_NOT_ARC_FILE},
    };
    // rows hold their own copies of bytes, so each flip changes only its own row.
    rows[3].bytes[bytes.size() / 3] ^= 0x10;
    rows[4].bytes[bytes.size() - 20] ^= 0x01;
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(r.what) + (*pw ? " (protected)" : ""));
      fs::path bad = root_ / "bad.yz1";
      write_file(bad, r.bytes);
      fs::path out = dir("out");
      // The source is one large file and one small one, so a partial big.bin would be left behind
      // if data were written before being checked.
      EXPECT_EQ(run(std::string("x -y ") + pw + "\"" + win(bad) + "\" \"" + win(out) + "\\\""), r.code);
      EXPECT_FALSE(fs::exists(out / "big.bin"));
      // A failed extraction leaves none of the ~yz1 files behind.
      EXPECT_TRUE(temporaries(root_).empty());
      EXPECT_EQ(api().CheckArchive(win(bad).c_str(), 0), FALSE);
      // Cleared so that the next row starts with an empty output folder.
      fs::remove_all(out);
    }
  }
}

TEST_F(Yz1Test, ExtractionGoesOnPastADamagedBlock) {
  fs::path src = dir("src");
  // Blocks of 1 MiB (-b1): entries before, inside, across and after the damaged block.
  std::map<std::string, std::string> files = {{"a.bin", text_of(1500000, 11)}, {"b.txt", "small b"},
                                              {"c.bin", text_of(1500000, 12)}, {"d.txt", "small d"},
                                              {"e.bin", text_of(1500000, 13)}, {"f.txt", "small f"}};
  for (const auto& [name, content] : files) write_file(src / name, content);
  fs::path arc = root_ / "blocks.yz1";
  ASSERT_EQ(run("c -b1 \"" + win(arc) + "\" \"" + win(src) + "\\\""), 0);
  std::string bytes = read_file(arc);
  // The index is read from a copy of the archive held in memory, to find where each block lies
  // before one is damaged.
  std::vector<uint8_t> raw(bytes.begin(), bytes.end());
  yz1::MemorySource source(raw);
  yz1::ArchiveReader reader(source);
  const yz1::Index& index = reader.index();
  // About 4.5 MB of content in 1 MiB blocks gives at least four blocks, so the middle one has
  // neighbours on both sides.
  ASSERT_GE(index.blocks.size(), 4u);
  const yz1::BlockInfo& hit = index.blocks[index.blocks.size() / 2];
  // A byte in the middle of the block's stored data is flipped, so only that block fails to
  // decode.
  bytes[hit.offset + hit.stored_size / 2] ^= 0x40;
  write_file(arc, bytes);

  fs::path out = dir("out");
  std::string text, tested;
  EXPECT_EQ(run("x \"" + win(arc) + "\" \"" + win(out) + "\\\"", &text), YZ1_ERROR_CORRUPT);
  // The test command goes on past the damage too and names the same entries.
  EXPECT_EQ(run("t \"" + win(arc) + "\"", &tested), YZ1_ERROR_CORRUPT);
  std::map<std::string, std::string> got = tree(out);
  int damaged = 0;
  for (const yz1::EntryInfo& e : index.entries) {
    SCOPED_TRACE(e.name);
    // The half-open ranges overlap exactly when each starts before the other ends. For example, an
    // entry at 1000000 of size 1500000 and a block at 2097152 of size 1048576 give 1000000 <
    // 3145728 and 2097152 < 2500000, so they touch.
    bool touches = e.data_offset < hit.raw_start + hit.raw_size && hit.raw_start < e.data_offset + e.size;
    bool reported = text.find("damaged, not extracted: " + e.name) != std::string::npos;
    // An entry reported by the extraction must also be reported, as its own CR LF line, by the
    // test command, and the reverse.
    EXPECT_EQ(reported, tested.find("damaged: " + e.name + "\r\n") != std::string::npos) << tested;
    // Written whole, or reported and absent; only entries with data in the damaged block can fail.
    if (got.count(e.name)) {
      EXPECT_EQ(files[e.name], got[e.name]);
      EXPECT_FALSE(reported) << text;
    } else {
      EXPECT_TRUE(reported) << text;
      EXPECT_TRUE(touches);
      ++damaged;
    }
  }
  EXPECT_GE(damaged, 1);
  // One damaged block must leave at least half of the six entries whole.
  EXPECT_GE(got.size(), 3u);
  EXPECT_TRUE(temporaries(root_).empty());
}

TEST_F(Yz1Test, HostileNamesAreRefusedBeforeAnythingIsWritten) {
  const char* names[] = {"/x",        "\\x",     "C:x",      "C:/x",      "\\\\server\\share\\x", "../x",
                         "a/../../x", "..\\x",   "a:stream", "a/CON",     "x.",                  "x ",
                         "a\x01" "b", "a//b",    "\xFF\xFE",
                         // Harmless in UTF-8, but ¥ becomes '\' and ‾ becomes '~' in the code page.
                         "docs/..\xC2\xA5..\xC2\xA5..\xC2\xA5x", "PROGRA\xE2\x80\xBE" "1/x",
                         "line\r\nbreak\x1B[2J"};
  for (const char* name : names) {
    SCOPED_TRACE(std::string("name ") + name);
    yz1::MemorySink sink;
    {
      // The writer takes each of these names, so the archive carries it and only the reader can
      // refuse it.
      yz1::WriterOptions o;
      yz1::ArchiveWriter w(sink, o);
      // A harmless entry goes first, so the check below also shows that it is not written once a
      // later name is refused.
      yz1::EntryInfo first;
      first.name = "fine.txt";
      w.begin_entry(first);
      w.write("ok", 2);
      w.end_entry();
      yz1::EntryInfo e;
      e.name = name;
      w.begin_entry(e);
      w.write("evil", 4);
      w.end_entry();
      w.finish();
    }
    fs::path arc = root_ / "hostile.yz1";
    write_file(arc, std::string(sink.bytes.begin(), sink.bytes.end()));
    // The output sits two levels down, so names that climb one or two levels out of it still land
    // inside root_, where the tree check finds them.
    fs::path out = dir("deep/er/out");
    std::string text;
    EXPECT_EQ(run("x -y \"" + win(arc) + "\" \"" + win(out) + "\\\"", &text), YZ1_ERROR_UNSAFE_NAME);
    // Names reach the messages with their control characters escaped; lines end in CR LF only.
    for (size_t i = 0; i < text.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      // A CR followed by LF is skipped as a pair; any other byte below 0x20, or 0x7F, fails.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      else EXPECT_FALSE(c < 0x20 || c == 0x7F) << "raw control character in: " << text;
    }
    std::map<std::string, std::string> all = tree(root_);
    // Everything under root_ except the archive must be the three folders made by dir: nothing
    // from either entry.
    all.erase("hostile.yz1");
    std::map<std::string, std::string> expected = {{"deep/", ""}, {"deep/er/", ""}, {"deep/er/out/", ""}};
    EXPECT_EQ(all, expected);
    // Removed so that each name starts from the same three empty folders.
    fs::remove_all(root_ / "deep");
  }
  // A link entry is never made, whatever it points at.
  yz1::MemorySink sink;
  {
    yz1::ArchiveWriter w(sink, yz1::WriterOptions{});
    yz1::EntryInfo link;
    link.name = "link";
    // The entry's data, "/etc", is what the link would point at.
    link.type = yz1::kTypeSymlink;
    w.begin_entry(link);
    w.write("/etc", 4);
    w.end_entry();
    w.finish();
  }
  write_file(root_ / "link.yz1", std::string(sink.bytes.begin(), sink.bytes.end()));
  fs::path out = dir("out");
  EXPECT_EQ(run("x -y \"" + win(root_ / "link.yz1") + "\" \"" + win(out) + "\\\""), YZ1_ERROR_UNSAFE_NAME);
  EXPECT_TRUE(tree(out).empty());
}

TEST_F(Yz1Test, OverwriteOnlyWithY) {
  fs::path src = dir("src"), out = dir("out");
  write_file(src / "a.txt", "new");
  write_file(src / "b.txt", "fresh");
  write_file(out / "a.txt", "old");
  std::string archive = win(root_ / "p.yz1");
  ASSERT_EQ(run("c \"" + archive + "\" \"" + win(src) + "\\\""), 0);
  // Without -y the clash on a.txt gives this code, but the old file stays and b.txt is still
  // written.
  EXPECT_EQ(run("x \"" + archive + "\" \"" + win(out) + "\\\""), YZ1_ERROR_ALREADY_EXIST);
  EXPECT_EQ(read_file(out / "a.txt"), "old");
  EXPECT_EQ(read_file(out / "b.txt"), "fresh");
  // With -y the same command replaces a.txt.
  EXPECT_EQ(run("x -y \"" + archive + "\" \"" + win(out) + "\\\""), 0);
  EXPECT_EQ(read_file(out / "a.txt"), "new");
}

TEST_F(Yz1Test, SelectedNamesAndResponseFiles) {
  fs::path src = dir("src"), out = dir("out");
  write_file(src / "keep/one.txt", "1");
  write_file(src / "keep/two.log", "2");
  write_file(src / "skip/three.txt", "3");
  // The response file names one entry per line, quoted and ending in CR LF; two.log is not among
  // them.
  write_file(root_ / "list.txt", "\"keep\\one.txt\"\r\n\"skip\\three.txt\"\r\n");
  std::string archive = win(root_ / "p.yz1");
  // Pack through a response file, extract one folder by name and one file by wildcard.
  ASSERT_EQ(run("c -+ \"" + archive + "\" \"" + win(src) + "\\\" \"@" + win(root_ / "list.txt") + "\""), 0);
  std::vector<std::string> names;
  ASSERT_EQ(list(archive, &names), 0);
  // Only the two files from the response file were packed, and they are listed with backslashes.
  EXPECT_EQ(names, (std::vector<std::string>{"keep\\one.txt", "skip\\three.txt"}));
  // "skip" selects that folder. "*.TXT" is the only argument that can select keep\one.txt, so the
  // uppercase pattern must match the lowercase name.
  ASSERT_EQ(run("x \"" + archive + "\" \"" + win(out) + "\\\" \"skip\" \"*.TXT\""), 0);
  EXPECT_EQ(tree(out), (std::map<std::string, std::string>{
                           {"keep/", ""}, {"keep/one.txt", "1"}, {"skip/", ""}, {"skip/three.txt", "3"}}));
  // -x1 drops the folders, -z0 stores bare names.
  fs::path flat = dir("flat");
  ASSERT_EQ(run("x -x1 \"" + archive + "\" \"" + win(flat) + "\\\""), 0);
  // Both files land directly in the output folder, without keep and skip.
  EXPECT_EQ(tree(flat), (std::map<std::string, std::string>{{"one.txt", "1"}, {"three.txt", "3"}}));
}

TEST_F(Yz1Test, ExtractMemAndGetters) {
  fs::path src = dir("src");
  write_file(src / "d/a.txt", "hello world");
  std::string archive = win(root_ / "p.yz1");
  ASSERT_EQ(run("c \"" + archive + "\" \"" + win(src) + "\\\""), 0);
  char buf[64];
  std::memset(buf, 'J', sizeof buf);
  // Set to 99 so the checks show that the call overwrote it.
  DWORD written = 99;
  WORD attr = 0;
  int32_t t = 0;
  // The command line holds the archive and then the entry to extract, each quoted.
  std::string line = " \"" + archive + "\" \"d\\a.txt\"";
  EXPECT_EQ(api().ExtractMem(nullptr, line.c_str(), reinterpret_cast<LPBYTE>(buf), sizeof buf, &t, &attr, &written), 0);
  EXPECT_EQ(std::string(buf, written), "hello world");
  EXPECT_GT(t, 1600000000);
  // A 5-byte buffer gets MORE_DATA, and written reports the 5 bytes that fit.
  EXPECT_EQ(api().ExtractMem(nullptr, line.c_str(), reinterpret_cast<LPBYTE>(buf), 5, nullptr, nullptr, &written),
            YZ1_ERROR_MORE_DATA);
  EXPECT_EQ(written, 5u);
  std::string missing = " \"" + archive + "\" \"nope.txt\"";
  EXPECT_EQ(api().ExtractMem(nullptr, missing.c_str(), reinterpret_cast<LPBYTE>(buf), sizeof buf, nullptr, nullptr,
                             &written),
            YZ1_ERROR_NOT_FIND_FILE);

  HARC h = api().OpenArchive(nullptr, archive.c_str(), 0);
  ASSERT_NE(h, nullptr);
  Yz1IndivisualInfo info;
  // "*.txt" skips the folder d, so the file is the first match.
  ASSERT_EQ(api().FindFirst(h, "*.txt", &info), 0);
  EXPECT_STREQ(info.FileName, "d\\a.txt");
  EXPECT_EQ(info.OriginalSize, 11u);
  int64_t size = 0;
  FILETIME ft{};
  // The getters answer for the entry that the last Find call returned.
  EXPECT_TRUE(api().GetOriginalSizeEx(h, &size));
  EXPECT_EQ(size, 11);
  EXPECT_TRUE(api().GetWriteTimeEx(h, &ft));
  EXPECT_NE(ft.dwHighDateTime, 0u);
  // No second entry matches "*.txt", so FindNext reports the end.
  EXPECT_NE(api().FindNext(h, &info), 0);
  EXPECT_EQ(api().CloseArchive(h), 0);
  // A second close of the same handle is refused rather than acted on.
  EXPECT_EQ(api().CloseArchive(h), YZ1_ERROR_HARC_ISNOT_OPENED);
  EXPECT_TRUE(api().CheckArchive(archive.c_str(), 0));
  EXPECT_EQ(api().GetArchiveType(win(root_ / "missing.yz1").c_str()), YZ1_TYPE_NONE);
  // A file that is not an archive gives no handle.
  EXPECT_EQ(api().OpenArchive(nullptr, win(src / "d/a.txt").c_str(), 0), nullptr);
}

TEST_F(Yz1Test, OutputBufferAndCommandErrors) {
  char small[8];
  std::memset(small, 'J', sizeof small);
  EXPECT_EQ(api().Main(nullptr, "q nothing", small, sizeof small), YZ1_ERROR_COMMAND_NAME);
  // The message is cut to the 8-byte buffer, and its last byte holds the terminator.
  EXPECT_EQ(small[7], '\0');
  // With no buffer at all, the command still returns its code.
  EXPECT_EQ(api().Main(nullptr, "q nothing", nullptr, 0), YZ1_ERROR_COMMAND_NAME);
  EXPECT_EQ(run("x \"" + win(root_ / "missing.yz1") + "\""), YZ1_ERROR_ARC_FILE_OPEN);
  EXPECT_EQ(run("c \"" + win(root_ / "p.yz1") + "\" \"" + win(root_) + "\\\" nosuch.txt"), YZ1_ERROR_NOT_FIND_FILE);
  // A missing input file fails before the archive is created.
  EXPECT_FALSE(fs::exists(root_ / "p.yz1"));
  EXPECT_TRUE(temporaries(root_).empty());
}

namespace {

struct Recorder {
  std::vector<int> states;
  std::vector<std::string> dests;
  // Counted from 1; -1 never matches, so that recorder never stops.
  int stop_at_begin = -1;  // answer "stop" at this BEGIN message
};
// Globals, because the window procedure has no other way to reach the recorder.
Recorder* g_recorder = nullptr;
UINT g_message = 0;

LRESULT CALLBACK owner_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Only the library's registered message is recorded; everything else takes the default path.
  if (msg == g_message && g_recorder) {
    g_recorder->states.push_back(int(wp));
    if (int(wp) == YZ1_STATE_BEGIN) {
      // At BEGIN, lp points to the entry's extracting info, whose destination name is kept.
      g_recorder->dests.push_back(reinterpret_cast<Yz1ExtractingInfoEx*>(lp)->DestFileName);
      int begins = int(std::count(g_recorder->states.begin(), g_recorder->states.end(), YZ1_STATE_BEGIN));
      // For example, with stop_at_begin 3 the third BEGIN returns 1. Extraction stops there, and
      // only the first two files exist.
      if (begins == g_recorder->stop_at_begin) return 1;
    }
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

TEST_F(Yz1Test, ProgressMessagesReachTheOwnerWindowWhichCanStop) {
  fs::path src = dir("src");
  for (int i = 0; i < 5; ++i) write_file(src / ("f" + std::to_string(i) + ".txt"), text_of(3 << 20, i));
  std::string archive = win(root_ / "p.yz1");
  ASSERT_EQ(run("c -b1 \"" + archive + "\" \"" + win(src) + "\\\""), 0);

  WNDCLASSA wc{};
  wc.lpfnWndProc = owner_proc;
  wc.lpszClassName = "Yz1TestOwner";
  RegisterClassA(&wc);
  // A message-only window, so nothing is shown while the test runs.
  HWND owner = CreateWindowExA(0, "Yz1TestOwner", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  // Registering the same name gives the same message number as any other registration of that name
  // in the session, which is how owner_proc recognises the library's messages.
  g_message = RegisterWindowMessageA("WM_ARCEXTRACT");
  ASSERT_TRUE(api().SetOwnerWindowEx(owner, nullptr));

  Recorder all;
  g_recorder = &all;
  fs::path out = dir("out");
  ASSERT_EQ(run("x -i \"" + archive + "\" \"" + win(out) + "\\\""), 0);
  EXPECT_EQ(all.states.front(), YZ1_STATE_OPEN);
  EXPECT_EQ(all.states.back(), YZ1_STATE_END);
  EXPECT_EQ(std::count(all.states.begin(), all.states.end(), YZ1_STATE_BEGIN), 5);
  // Five 3 MiB files in 1 MiB blocks must give at least 10 progress messages, two per file on
  // average.
  EXPECT_GE(std::count(all.states.begin(), all.states.end(), YZ1_STATE_INPROCESS), 10);
  // The destination is the full code-page path that win would build.
  EXPECT_EQ(all.dests.front(), win(out / "f0.txt"));

  Recorder stopping;
  stopping.stop_at_begin = 3;
  g_recorder = &stopping;
  fs::path out2 = dir("out2");
  // Stopping at the third BEGIN cancels the command and leaves no temporary file.
  EXPECT_EQ(run("x \"" + archive + "\" \"" + win(out2) + "\\\""), YZ1_ERROR_USER_CANCEL);
  EXPECT_EQ(tree(out2).size(), 2u);
  EXPECT_TRUE(temporaries(root_).empty());

  // A window that was never set as owner cannot be removed.
  EXPECT_FALSE(api().KillOwnerWindowEx(reinterpret_cast<HWND>(0x1234)));
  EXPECT_TRUE(api().KillOwnerWindowEx(owner));
  Recorder none;
  g_recorder = &none;
  fs::path out3 = dir("out3");
  EXPECT_EQ(run("x \"" + archive + "\" \"" + win(out3) + "\\\""), 0);
  // Once the owner is removed, extraction sends no messages at all.
  EXPECT_TRUE(none.states.empty());
  g_recorder = nullptr;
  DestroyWindow(owner);
}

TEST_F(Yz1Test, PasswordDialogAnswersFromTheHeadlessScript) {
  char buf[256];
  std::memset(buf, 'J', sizeof buf);
  // The return value is the length of the scripted answer, "s3cret".
  EXPECT_EQ(api().PasswordDialog(nullptr, buf, sizeof buf), 6);
  EXPECT_STREQ(buf, "s3cret");
  // No scripted answer left: the prompt is cancelled.
  EXPECT_LT(api().PasswordDialog(nullptr, buf, sizeof buf), 0);
}

TEST_F(Yz1Test, ExtractionMemoryStaysBoundedForALargeFile) {
  // Larger than the memory bound: 300 MiB that compress well, so the test stays quick.
  fs::path src = dir("src");
  {
    std::ofstream f(src / "large.bin", std::ios::binary);
    std::string chunk = text_of(1 << 20, 9);
    for (int i = 0; i < 300; ++i) {
      // By round i, bytes 0 to i of the chunk have been changed, so no two written chunks are the
      // same.
      chunk[size_t(i)] = char(i);
      f << chunk;
    }
  }
  uint64_t size = fs::file_size(src / "large.bin");
  std::string archive = win(root_ / "large.yz1");
  ASSERT_EQ(run("c -c1 \"" + archive + "\" \"" + win(src) + "\\\""), 0);
  fs::remove(src / "large.bin");
  fs::path out = dir("out");
  ASSERT_EQ(run("x \"" + archive + "\" \"" + win(out) + "\\\""), 0);
  EXPECT_EQ(fs::file_size(out / "large.bin"), size);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // Peak resident memory of the whole test program so far (sanitizers' shadow memory aside).
  std::ifstream status("/proc/self/status");
  std::string key;
  uint64_t kib = 0;
  while (status >> key)
    if (key == "VmHWM:") status >> kib;
  // VmHWM is in KiB, so the bound is 256 MiB, less than the 300 MiB file that was extracted.
  EXPECT_LT(kib, 256u * 1024u);
#endif
}

TEST_F(Yz1Test, NamesEqualIgnoringCaseLandOnOneFile) {
  yz1::MemorySink sink;
  {
    yz1::ArchiveWriter w(sink, yz1::WriterOptions{});
    for (const char* n : {"sub/dup.txt", "SUB/DUP.TXT"}) {
      yz1::EntryInfo e;
      e.name = n;
      w.begin_entry(e);
      // Each entry's content is the first 4 bytes of its name, "sub/" or "SUB/", so the file shows
      // which entry landed.
      w.write(n, 4);
      w.end_entry();
    }
    w.finish();
  }
  write_file(root_ / "dup.yz1", std::string(sink.bytes.begin(), sink.bytes.end()));
  fs::path out = root_ / "fresh";  // made by the extraction itself
  // The second name falls on the same file as the first, so without -y it clashes.
  EXPECT_EQ(run("x \"" + win(root_ / "dup.yz1") + "\" \"" + win(out) + "\\\""), YZ1_ERROR_ALREADY_EXIST);
  // The first entry's content "sub/" is kept, under the first entry's spelling.
  EXPECT_EQ(tree(out), (std::map<std::string, std::string>{{"sub/", ""}, {"sub/dup.txt", "sub/"}}));
  EXPECT_EQ(run("x -y \"" + win(root_ / "dup.yz1") + "\" \"" + win(out) + "\\\""), 0);
  // With -y there is still only the folder and one file.
  EXPECT_EQ(tree(out).size(), 2u);
  EXPECT_EQ(tree(out).begin()->first, "sub/");
}
