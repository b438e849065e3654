// Our libraries of the other families (unzip32, zip32j, tar32, 7-zip32, cab32, unlha32,
// unrar32) through lqr-arc, which drives them through the component and the family drivers.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "file_util.h"
#include "lha_stored.h"
#include "process.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using lqrtest::ReadFile;
using lqrtest::Tree;
using lqrtest::WriteFile;

// Exit status with captured stdout and stderr; peak_rss_kib is set only by Arc, so results from
// Tool keep it at 0.
struct Result {
  int code;
  std::string out, err;
  long peak_rss_kib = 0;
};

// A program on PATH; empty when there is none.
fs::path Which(const std::string& name) {
  // With PATH unset, the search falls back to "/usr/bin:/bin".
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "/usr/bin:/bin";
  // Scans each colon-separated segment; `<=` lets the last segment, which has no colon after it,
  // be visited too. For "/a::/b" the segments are "/a", "" (skipped because j == i) and "/b".
  for (size_t i = 0; i <= list.size();) {
    size_t j = list.find(':', i);
    if (j == std::string::npos) j = list.size();
    fs::path candidate = fs::path(list.substr(i, j - i)) / name;
    // The first existing match wins, so PATH order decides between two installed copies.
    if (j > i && fs::exists(candidate)) return candidate;
    i = j + 1;
  }
  return {};
}

class Families : public ::testing::Test {
 public:
  // Runs the built lqr-arc from dir_, with the prefix kept inside the temporary folder and the
  // headless UI, so each test gets its own prefix that is removed with it.
  Result Arc(const std::vector<std::string>& args) {
    lqrtest::RunOptions options(LQR_BUILD_DIR "/bin/lqr-arc", args,
                                {{"WINEPREFIX", (dir_ / "prefix").string()}, {"LQR_UI", "headless"}});
    options.work_dir = dir_;
    lqrtest::RunResult r = lqrtest::Run(options);
    return Result{r.exit_code, r.out, r.err, r.peak_rss_kib};
  }

  // One of Debian's tools, run in `cwd`; the test fails when the tool is not installed
  // (scripts/bootstrap installs them).
  Result Tool(const std::vector<std::string>& argv, const fs::path& cwd) {
    // argv[0] is looked up on PATH; the remaining elements become the program's arguments.
    fs::path program = Which(argv[0]);
    EXPECT_FALSE(program.empty()) << argv[0] << " is not installed";
    // -1 makes every caller's EXPECT_EQ(0, code) fail as well, on top of the message above.
    if (program.empty()) return Result{-1, "", ""};
    lqrtest::RunOptions options(program, std::vector<std::string>(argv.begin() + 1, argv.end()));
    options.work_dir = cwd;
    lqrtest::RunResult r = lqrtest::Run(options);
    return Result{r.exit_code, r.out, r.err};
  }

  // A small tree: a name with blanks, Japanese names (code page 932 on our side), a folder.
  fs::path MakeTree() {
    // The tree is written under dir_/src, so each test that calls this gets the same content.
    fs::path src = dir_ / "src";
    // CRLF content is checked byte for byte after the overwrite test below, so line endings must
    // survive both packing and extraction.
    WriteFile(src / "readme.txt", "hello\r\n");
    // A fixed seed makes the 300000-byte file identical on every run; the letters 'a' to 'g' keep
    // it compressible.
    std::mt19937 gen(11);
    std::string big(300000, '\0');
    for (char& c : big) c = static_cast<char>(gen() % 7 + 'a');
    WriteFile(src / "sub dir" / "big data.bin", big);
    WriteFile(src / "日本語" / "表示.txt", "表示\n");
    return src;
  }

  // Files below root (folders left out: not every format stores them).
  static std::map<std::string, std::string> Files(const fs::path& root) {
    // Tree maps relative names to contents, and folders show up as names ending in '/'. Dropping
    // them lets formats that store folders and formats that do not compare equal.
    std::map<std::string, std::string> files;
    for (auto& [name, content] : Tree(root))
      if (name.empty() || name.back() != '/') files[name] = content;
    return files;
  }

  // Nothing but the expected files: no temporary file left behind.
  static bool NoTemporaries(const fs::path& root) {
    // A folder that was never created has no leftovers, so it counts as clean. The cancel and
    // refusal tests rely on this.
    if (!fs::exists(root)) return true;
    for (auto& entry : fs::recursive_directory_iterator(root))
      if (entry.path().filename().string().find("~ar") != std::string::npos) return false;
    return true;
  }

  // Declared before dir_ so it is constructed first; dir_ reads its path in its own initializer.
  lqrtest::TempDir temp_{"lqr-families"};
  const fs::path dir_ = temp_.path();
};

// How Debian's tools make an archive of the tree in `src` (the archive's path is appended or
// put where "@" stands).
struct Maker {
  // Output file name under dir_; it also names the extraction folders.
  const char* file;
  const char* type;  // lqr-arc's name of the family detected by content
  // Argument vector run inside the source tree; "@" is replaced by the archive path.
  std::vector<std::string> argv;
};

const std::vector<Maker>& Makers() {
  // Built once on first use and shared by both tests that loop over the makers.
  static const std::vector<Maker> makers = {
      {"zip.zip", "atZip", {"zip", "-qr", "@", "."}},
      {"bsd.tgz", "atTgz", {"bsdtar", "-czf", "@", "."}},
      {"gnu.tar.bz2", "atBZ2", {"tar", "-cjf", "@", "readme.txt", "sub dir", "日本語"}},
      {"plain.tar", "atTar", {"bsdtar", "-cf", "@", "readme.txt", "sub dir", "日本語"}},
      {"seven.7z", "at7z", {"7zz", "a", "-bso0", "-bsp0", "@", "."}},
      {"cabinet.cab", "atCab", {"gcab", "-c", "@", "readme.txt", "sub dir/big data.bin", "日本語/表示.txt"}},
  };
  return makers;
}

// Runs a maker's command through the given member function (Tool in practice) with "@" replaced. A
// failing tool is recorded by EXPECT_EQ, and the path is still returned so the loop goes on.
fs::path Make(Families& t, const Maker& m, const fs::path& src, const fs::path& archive,
              Result (Families::*tool)(const std::vector<std::string>&, const fs::path&)) {
  std::vector<std::string> argv = m.argv;
  for (std::string& a : argv)
    if (a == "@") a = archive.string();
  // Calls the member function through its pointer on the fixture instance t.
  Result r = (t.*tool)(argv, src);
  EXPECT_EQ(0, r.code) << m.file << ": " << r.err;
  return archive;
}

TEST_F(Families, DebianArchivesListExtractCheckAndType) {
  fs::path src = MakeTree();
  for (const Maker& m : Makers()) {
    SCOPED_TRACE(m.file);
    fs::path archive = Make(*this, m, src, dir_ / m.file, &Families::Tool);
    // "type" prints the detected family name plus a newline; the names in dir_ carry the usual
    // extensions, and Maker::type is the family expected from content.
    Result type = Arc({"type", archive.string()});
    EXPECT_EQ(std::string(m.type) + "\n", type.out) << type.err;
    Result list = Arc({"--type", "auto", "list", archive.string()});
    ASSERT_EQ(0, list.code) << list.err;
    // Listings show names with backslashes between folders and the Japanese names converted back
    // to UTF-8, each ending its line.
    EXPECT_NE(std::string::npos, list.out.find(" 日本語\\表示.txt\n")) << list.out;
    // The size column is right-aligned, so the 300000-byte file appears after six spaces and
    // before a space.
    EXPECT_NE(std::string::npos, list.out.find("      300000 ")) << list.out;
    EXPECT_NE(std::string::npos, list.out.find(" sub dir\\big data.bin\n")) << list.out;
    Result check = Arc({"--type", "auto", "check", archive.string()});
    EXPECT_EQ(0, check.code) << check.err;
    // A separate folder per maker, so one format's output never satisfies another's check.
    fs::path out = dir_ / (std::string("out-") + m.file);
    Result extract = Arc({"--type", "auto", "-C", out.string(), "extract", archive.string()});
    ASSERT_EQ(0, extract.code) << extract.err;
    EXPECT_EQ(Files(src), Files(out));
    // A second extraction keeps the files and says so; -y replaces them.
    WriteFile(out / "readme.txt", "changed");
    // readme.txt already exists, so without -y the extraction leaves it and exits with 1, and the
    // changed content survives.
    EXPECT_EQ(1, Arc({"--type", "auto", "-C", out.string(), "extract", archive.string()}).code);
    EXPECT_EQ("changed", ReadFile(out / "readme.txt"));
    // The leading blank keeps " -y" apart from the switches lqr-arc builds, so the library sees -y
    // and overwrites.
    EXPECT_EQ(0, Arc({"--type", "auto", "--user-options", " -y", "-C", out.string(), "extract", archive.string()}).code);
    EXPECT_EQ("hello\r\n", ReadFile(out / "readme.txt"));
    // Selected entries only, without their folders.
    fs::path some = dir_ / (std::string("some-") + m.file);
    // The wildcard uses the backslash separator; only "big data.bin" should land directly in
    // `some`, with no "sub dir" folder.
    EXPECT_EQ(0, Arc({"--type", "auto", "--option", "x=0", "-C", some.string(), "extract", archive.string(),
                      "sub dir\\*.bin"})
                     .code);
    // Collects the file names only, in the sorted order of Files' map, to compare against a
    // one-element list.
    EXPECT_EQ(std::vector<std::string>{"big data.bin"}, [&] {
      std::vector<std::string> names;
      for (auto& [name, content] : Files(some)) names.push_back(name);
      return names;
    }());
  }
}

TEST_F(Families, DamagedArchivesFailWithoutPartialFiles) {
  fs::path src = MakeTree();
  for (const Maker& m : Makers()) {
    SCOPED_TRACE(m.file);
    fs::path archive = Make(*this, m, src, dir_ / m.file, &Families::Tool);
    // The pristine archive bytes feed both kinds of damage.
    std::string bytes = ReadFile(archive);
    struct Damage {
      const char* why;
      std::string bytes;
    } damages[] = {
        {"truncated", bytes.substr(0, bytes.size() / 2)},
        // 61 bytes: CAB's checksum is an XOR of words, blind to a run that inverts each byte
        // lane an even number of times (64 bytes would).
        {"flipped", [&] {
           std::string b = bytes;
           // Inverts 61 bytes from a third of the way in; for a 3000-byte archive that is indices
           // 1000 to 1060. The bound `i < b.size()` guards tiny archives.
           for (size_t i = b.size() / 3; i < b.size() / 3 + 61 && i < b.size(); ++i) b[i] = static_cast<char>(~b[i]);
           return b;
         }()},
    };
    for (const Damage& d : damages) {
      SCOPED_TRACE(d.why);
      fs::path bad = dir_ / (std::string(d.why) + "-" + m.file);
      WriteFile(bad, d.bytes);
      fs::path out = dir_ / (std::string("out-") + d.why + "-" + m.file);
      // Plain tar keeps no checksum over the data: there a changed byte goes unnoticed.
      const bool noticed = std::string(d.why) == "truncated" || m.file != std::string("plain.tar");
      // The family is forced with --type, because damage could change what content detection
      // finds.
      Result r = Arc({"--type", m.type, "-C", out.string(), "extract", bad.string()});
      // Runs even when the damage goes unnoticed: no extraction may leave a "~ar" temporary.
      EXPECT_TRUE(NoTemporaries(out));
      if (!noticed) continue;
      EXPECT_NE(0, Arc({"--type", m.type, "check", bad.string()}).code);
      // The check, and then the earlier extraction, must both fail. Files that were extracted must
      // match the source exactly.
      EXPECT_NE(0, r.code);
      // A file that was written is whole.
      for (auto& [name, content] : Files(out)) EXPECT_EQ(Files(src)[name], content) << name;
    }
  }
}

// Damage where the format keeps a checksum: the gzip trailer's CRC and length, a tar header's
// checksum, a CAB data block's checksum. Each is reported as damage (32791), by the check and by
// extraction, and no file is left half-written. Plain tar data has no checksum: that damage
// passes, as documented.
TEST_F(Families, ChecksummedDamageIsReported) {
  // Two files give the tar layout used below: a.txt's header at 0, its 11 bytes padded to 512,
  // b.txt's header at 1024 and its data from 1536.
  fs::path src = dir_ / "small";
  WriteFile(src / "a.txt", "first file\n");
  std::mt19937 gen(5);
  std::string b(100000, '\0');
  // 100000 seeded letters, so offsets near the end of the archive fall inside b.txt's data.
  for (char& c : b) c = static_cast<char>(gen() % 26 + 'a');
  WriteFile(src / "b.txt", b);
  struct Row {
    const char* file;
    std::vector<std::string> argv;  // "@" the archive
    const char* type;
    std::function<void(std::string&)> damage;
    const char* code;  // what extraction reports; null: the damage cannot be seen
  } rows[] = {
      {"crc.tgz", {"tar", "-czf", "@", "a.txt", "b.txt"}, "atTgz", [](std::string& s) { s[s.size() - 8] ^= 1; }, "32791"},
      {"length.tgz", {"tar", "-czf", "@", "a.txt", "b.txt"}, "atTgz", [](std::string& s) { s[s.size() - 3] ^= 1; }, "32791"},
      {"cut-trailer.tgz", {"tar", "-czf", "@", "a.txt", "b.txt"}, "atTgz", [](std::string& s) { s.resize(s.size() - 3); }, "32834"},
      {"first-header.tar", {"tar", "-cf", "@", "a.txt", "b.txt"}, "atTar", [](std::string& s) { s[0] ^= 1; }, "32791"},
      {"second-header.tar", {"tar", "-cf", "@", "a.txt", "b.txt"}, "atTar", [](std::string& s) { s[1024] ^= 1; }, "32791"},
      {"data.tar", {"tar", "-cf", "@", "a.txt", "b.txt"}, "atTar", [](std::string& s) { s[1536 + 5000] ^= 1; }, nullptr},
      {"stored.cab", {"gcab", "-c", "@", "a.txt", "b.txt"}, "atCab", [](std::string& s) { s[s.size() - 5000] ^= 1; }, "32791"},
      {"mszip.cab", {"gcab", "-cz", "@", "a.txt", "b.txt"}, "atCab", [](std::string& s) { s[s.size() - 500] ^= 1; }, "32791"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    fs::path archive = dir_ / row.file;
    std::vector<std::string> argv = row.argv;
    for (std::string& a : argv)
      if (a == "@") a = archive.string();
    // Without the tool's archive there is nothing to damage, so the row aborts the test.
    ASSERT_EQ(0, Tool(argv, src).code);
    std::string bytes = ReadFile(archive);
    // Damage is applied in place. The gzip trailer is CRC-32 then a 4-byte length, so size-8 hits
    // the CRC's first byte, size-3 hits the length, and cutting 3 bytes removes part of it. For
    // tar, offset 1536+5000 lands in b.txt's data.
    row.damage(bytes);
    WriteFile(archive, bytes);
    fs::path out = dir_ / (std::string("out-") + row.file);
    Result check = Arc({"--type", row.type, "check", archive.string()});
    Result x = Arc({"--type", row.type, "-C", out.string(), "extract", archive.string()});
    EXPECT_TRUE(NoTemporaries(out));
    // Rows with a null code expect both commands to succeed, because the format cannot detect that
    // damage.
    if (!row.code) {
      EXPECT_EQ(0, check.code) << check.err;
      EXPECT_EQ(0, x.code) << x.err;
      continue;
    }
    EXPECT_NE(0, check.code);
    EXPECT_NE(0, x.code);
    EXPECT_NE(std::string::npos, x.err.find(row.code)) << x.err;
    // Whatever extraction left behind must be identical to its source file.
    for (auto& [name, content] : Files(out)) EXPECT_EQ(ReadFile(src / name), content) << name;
  }
}

TEST_F(Families, OurArchivesAreReadByDebianTools) {
  fs::path src = MakeTree();
  struct Row {
    const char* file;
    std::vector<std::string> test;  // a tool that verifies the archive, "@" its path
  } rows[] = {
      {"ours.zip", {"unzip", "-tq", "@"}},
      {"ours.tgz", {"gzip", "-t", "@"}},
      {"ours.tar.bz2", {"bzip2", "-t", "@"}},
      {"ours.tar", {"tar", "-tf", "@"}},
      {"ours.7z", {"7zz", "t", "@"}},
      {"ours.cab", {"gcab", "-t", "@"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    fs::path archive = dir_ / row.file;
    // No --type is given and only the archive name differs per row, so that name picks what
    // lqr-arc writes.
    Result packed = Arc({"-C", src.string(), "pack", archive.string()});
    ASSERT_EQ(0, packed.code) << packed.err;
    std::vector<std::string> test = row.test;
    for (std::string& a : test)
      if (a == "@") a = archive.string();
    // The verifier runs in dir_; its exit status alone decides, and output is shown only on
    // failure.
    Result tested = Tool(test, dir_);
    EXPECT_EQ(0, tested.code) << tested.out << tested.err;
    fs::path out = dir_ / (std::string("theirs-") + row.file);
    fs::create_directories(out);
    // bsdtar reads every row's format through libarchive, giving a second, independent reader of
    // the tree's content.
    Result extracted = Tool({"bsdtar", "-xf", archive.string(), "-C", out.string()}, dir_);
    EXPECT_EQ(0, extracted.code) << extracted.err;
    EXPECT_EQ(Files(src), Files(out));
  }
}

// CAB creation reads each file in pieces while it writes the cabinet: a file larger than the
// memory bound (sparse, so quick) is packed by lqr-arc with a peak well below its size.
TEST_F(Families, CabinetPackingStreamsLargeFiles) {
  fs::path src = dir_ / "large";
  WriteFile(src / "small.txt", "small\n");
  // 192 << 20 is 201326592 bytes (192 MiB), three times the 64 MiB bound checked below.
  const uint64_t size = 192u << 20;
  WriteFile(src / "sparse.bin", "");
  // Growing an empty file makes a sparse file, so the test is quick and uses little disk.
  fs::resize_file(src / "sparse.bin", size);
  {
    std::fstream f(src / "sparse.bin", std::ios::in | std::ios::out | std::ios::binary);
    // Writing "tail" into the last 4 bytes gives the end of the file real content to carry
    // through.
    f.seekp(static_cast<std::streamoff>(size - 4));
    f << "tail";
  }
  fs::path archive = dir_ / "large.cab";
  Result packed = Arc({"-C", src.string(), "pack", archive.string()});
  ASSERT_EQ(0, packed.code) << packed.err;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // The bound is 64 * 1024 KiB = 64 MiB. Sanitizer builds use far more memory, so the check is
  // skipped there.
  EXPECT_LT(packed.peak_rss_kib, 64 * 1024);
#endif
  Result list = Arc({"list", archive.string()});
  // The listing must show the full size, 201326592, followed by a space.
  EXPECT_NE(std::string::npos, list.out.find(std::to_string(size) + " ")) << list.out;
  EXPECT_EQ(0, Arc({"check", archive.string()}).code);
  // gcab independently checks that the streamed cabinet is well formed.
  EXPECT_EQ(0, Tool({"gcab", "-t", archive.string()}, dir_).code);
}

TEST_F(Families, RemoveAndUpdateRewriteTheArchive) {
  fs::path src = MakeTree();
  // The same remove steps run for both formats; only change.zip is used for the update afterwards.
  for (const char* file : {"change.zip", "change.7z"}) {
    SCOPED_TRACE(file);
    fs::path archive = dir_ / file;
    ASSERT_EQ(0, Arc({"-C", src.string(), "pack", archive.string()}).code);
    Result removed = Arc({"remove", archive.string(), "readme.txt"});
    EXPECT_EQ(0, removed.code) << removed.err;
    Result list = Arc({"list", archive.string()});
    EXPECT_EQ(std::string::npos, list.out.find("readme.txt")) << list.out;
    EXPECT_NE(std::string::npos, list.out.find("表示.txt")) << list.out;
    // Naming an entry the archive lacks must fail rather than rewrite the archive unchanged.
    EXPECT_NE(0, Arc({"remove", archive.string(), "nothing.txt"}).code);
  }
  // ZIP's update freshens the entries it has from the base folder.
  fs::path archive = dir_ / "change.zip";
  // Changes the file whose entry stays in change.zip after readme.txt was removed.
  WriteFile(src / "日本語" / "表示.txt", "new text");
  // Newer than the stored entry by more than the format's two-second steps.
  fs::last_write_time(src / "日本語" / "表示.txt", fs::file_time_type::clock::now() + std::chrono::hours(1));
  // The entry name uses the backslash separator and is resolved against the -C base folder.
  Result updated = Arc({"-C", src.string(), "update", archive.string(), "日本語\\表示.txt"});
  EXPECT_EQ(0, updated.code) << updated.err;
  fs::path out = dir_ / "updated";
  ASSERT_EQ(0, Arc({"-C", out.string(), "extract", archive.string()}).code);
  EXPECT_EQ("new text", ReadFile(out / "日本語" / "表示.txt"));
  // The earlier removal holds: update only refreshed the named entry and did not add readme.txt
  // back.
  EXPECT_FALSE(fs::exists(out / "readme.txt"));
}

TEST_F(Families, ProtectedZip) {
  fs::path src = MakeTree();
  struct Row {
    const char* file;
    std::vector<std::string> argv;
  } rows[] = {
      {"crypt.zip", {"zip", "-qr", "-P", "s3cret", "@", "."}},
      {"aes.zip", {"7zz", "a", "-bso0", "-bsp0", "-tzip", "-mem=AES256", "-ps3cret", "@", "."}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    fs::path archive = dir_ / row.file;
    std::vector<std::string> argv = row.argv;
    for (std::string& a : argv)
      if (a == "@") a = archive.string();
    ASSERT_EQ(0, Tool(argv, src).code);
    fs::path out = dir_ / (std::string("out-") + row.file);
    Result refused = Arc({"-C", out.string(), "extract", archive.string()});
    // Extracting without a password must fail with the password code and write nothing,
    // temporaries included.
    EXPECT_NE(0, refused.code);
    EXPECT_NE(std::string::npos, refused.err.find("32778")) << refused.err;
    EXPECT_TRUE(Files(out).empty());
    EXPECT_TRUE(NoTemporaries(out));
    // Same output folder; a wrong password must leave it empty too.
    Result wrong = Arc({"--password", "wrong", "-C", out.string(), "extract", archive.string()});
    EXPECT_NE(0, wrong.code);
    EXPECT_TRUE(Files(out).empty());
    // Only the right password fills the folder with the whole tree.
    Result given = Arc({"--password", "s3cret", "-C", out.string(), "extract", archive.string()});
    EXPECT_EQ(0, given.code) << given.err;
    EXPECT_EQ(Files(src), Files(out));
  }
  // Ours, protected with ZIP's traditional encryption, opens with Debian's unzip.
  fs::path ours = dir_ / "ours-crypt.zip";
  // The password contains a blank, so it must reach the library as one argument.
  ASSERT_EQ(0, Arc({"--password", "pw 2", "-C", src.string(), "pack", ours.string()}).code);
  EXPECT_EQ(0, Tool({"unzip", "-tq", "-P", "pw 2", ours.string()}, dir_).code);
  // A wrong password must make unzip's test fail, showing the entries really are encrypted.
  EXPECT_NE(0, Tool({"unzip", "-tq", "-P", "other", ours.string()}, dir_).code);
}

// 7z encryption (of the data, and with -mhe of the names too) is beyond libarchive: refused with
// the not-supported code, with or without a password, and nothing is written.
TEST_F(Families, EncryptedSevenZipIsRefusedAsUnsupported) {
  fs::path src = MakeTree();
  struct Row {
    const char* file;
    std::vector<std::string> extra;
  } rows[] = {{"data.7z", {}}, {"headers.7z", {"-mhe=on"}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    fs::path archive = dir_ / row.file;
    // Encrypts the data; the "-mhe=on" row also encrypts the header, so even listing needs the
    // password.
    std::vector<std::string> argv = {"7zz", "a", "-bso0", "-bsp0", "-ps3cret"};
    argv.insert(argv.end(), row.extra.begin(), row.extra.end());
    // The archive path and "." go last, after the row's extra switch.
    argv.insert(argv.end(), {archive.string(), "."});
    ASSERT_EQ(0, Tool(argv, src).code);
    fs::path out = dir_ / (std::string("out-") + row.file);
    for (const char* password : {"", "s3cret"}) {
      std::vector<std::string> args = {"--type", "at7z", "-C", out.string(), "extract", archive.string()};
      // The empty string stands for no password, so --password is added only for the second run.
      if (*password) args.insert(args.begin(), {"--password", password});
      Result r = Arc(args);
      // Both runs must report the same not-supported code, whether or not a password was given.
      EXPECT_NE(std::string::npos, r.err.find("32803")) << r.err;
      EXPECT_TRUE(Files(out).empty());
      EXPECT_TRUE(NoTemporaries(out));
    }
    // The check is refused too.
    EXPECT_NE(0, Arc({"--type", "at7z", "check", archive.string()}).code);
  }
}

// The library's own progress window when lqr-arc passes a window, extracting and packing: what
// the headless driver prints, silence when the caller reports progress itself (ZIP's --i), and
// Cancel (32800: no file left half-written, no archive made).
TEST_F(Families, OwnProgressWindow) {
  fs::path src = dir_ / "src";
  std::mt19937 gen(3);
  // 3 MiB of seeded random bytes barely compresses, so extraction and packing take long enough for
  // the progress and cancel paths.
  std::string big(3 << 20, '\0');
  for (char& c : big) c = static_cast<char>(gen());
  WriteFile(src / "big.bin", big);
  WriteFile(src / "docs" / "readme.txt", "hello\r\n");
  // Both archives are packed once, up front; every extract row reads them.
  for (const char* name : {"w.zip", "w.tgz"}) ASSERT_EQ(0, Arc({"-C", src.string(), "pack", (dir_ / name).string()}).code);
  auto printed = [](const char* verb, const char* archive) {
    // The exact stdout the headless UI prints: the show line with the verb and archive name in
    // quotes, then hide.
    return std::string("show Progress \"") + verb + " " + archive + "\"\nhide Progress\n";
  };
  struct Row {
    const char* command;
    const char* archive;
    std::vector<std::string> flags;
    const char* script;
    std::string printed;
    bool done;  // every file written; otherwise cancelled
  } rows[] = {
      {"extract", "w.zip", {"--window"}, "", printed("Extracting", "w.zip"), true},
      {"extract", "w.zip", {}, "", "", true},
      {"extract", "w.zip", {"--window", "--progress"}, "", "", true},
      {"extract", "w.tgz", {"--window"}, "", printed("Extracting", "w.tgz"), true},
      {"extract", "w.tgz", {"--window"}, "click Cancel", printed("Extracting", "w.tgz"), false},
      {"extract", "w.zip", {"--window"}, "click Cancel", printed("Extracting", "w.zip"), false},
      {"pack", "p1.zip", {"--window"}, "", printed("Packing", "p1.zip"), true},
      {"pack", "p2.cab", {"--window"}, "", printed("Packing", "p2.cab"), true},
      {"pack", "p3.zip", {"--window"}, "click Cancel", printed("Packing", "p3.zip"), false},
      {"pack", "p4.cab", {"--window"}, "click Cancel", printed("Packing", "p4.cab"), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.command) + " " + row.archive + " " + row.script +
                 (row.flags.empty() ? "" : " " + row.flags.back()));
    // Pack rows read from src and write a new archive; extract rows write into out.
    const bool pack = std::string(row.command) == "pack";
    fs::path out = dir_ / "out";
    // Each row starts from an empty out, so files left by a cancelled row cannot pass the next
    // row's comparison.
    fs::remove_all(out);
    std::vector<std::string> args = {row.command};
    args.insert(args.end(), row.flags.begin(), row.flags.end());
    args.insert(args.end(), {"-C", (pack ? src : out).string(), (dir_ / row.archive).string()});
    // LQR_UI_SCRIPT drives the headless window: "click Cancel" presses Cancel, and an empty script
    // lets the run finish.
    lqrtest::RunOptions options(LQR_BUILD_DIR "/bin/lqr-arc", args,
                                {{"WINEPREFIX", (dir_ / "prefix").string()},
                                 {"LQR_UI", "headless"},
                                 {"LQR_UI_SCRIPT", row.script}});
    options.work_dir = dir_;
    lqrtest::RunResult r = lqrtest::Run(options);
    // Without --window, or with --progress, stdout must be empty.
    EXPECT_EQ(row.printed, r.out);
    if (row.done) {
      EXPECT_EQ(0, r.exit_code) << r.err;
      if (pack) {
        // A finished pack is checked by extracting its archive into out.
        ASSERT_EQ(0, Arc({"-C", out.string(), "extract", (dir_ / row.archive).string()}).code);
      }
      EXPECT_EQ(Files(src), Files(out));
    } else {
      EXPECT_EQ(1, r.exit_code);
      EXPECT_NE(std::string::npos, r.err.find("32800")) << r.err;
      if (pack) {
        // A cancelled pack must not leave a partial archive at the target path.
        EXPECT_FALSE(fs::exists(dir_ / row.archive));
      }
      for (auto& [name, content] : Files(out)) EXPECT_EQ(ReadFile(src / name), content) << name;
    }
    // Pack rows write their temporaries next to the archive in dir_; extract rows write them into
    // out.
    EXPECT_TRUE(NoTemporaries(pack ? dir_ : out));
  }
}

// Archives with one hostile entry after a good one, written with libarchive.
std::string Hostile(int format, const std::string& name, int type, const std::string& link) {
  // Builds the archive in a fixed 64 KiB buffer; `used` receives the bytes written, which is
  // plenty for two short entries.
  archive* a = archive_write_new();
  archive_write_set_format(a, format);
  std::string out(1 << 16, '\0');
  size_t used = 0;
  archive_write_open_memory(a, out.data(), out.size(), &used);
  auto add = [&](const std::string& n, int t, const std::string& target) {
    archive_entry* e = archive_entry_new();
    archive_entry_copy_pathname(e, n.c_str());
    archive_entry_set_filetype(e, t);
    archive_entry_set_perm(e, 0644);
    // Symlink entries carry their target as a link.
    if (t == AE_IFLNK) archive_entry_copy_symlink(e, target.c_str());
    // A regular entry with a target is a hard link, which has no data of its own, so its size is
    // 0.
    if (t == AE_IFREG && !target.empty()) {
      archive_entry_copy_hardlink(e, target.c_str());
      archive_entry_set_size(e, 0);
    } else {
      // A plain regular file holds the 5 bytes written below; every other type holds none.
      archive_entry_set_size(e, t == AE_IFREG ? 5 : 0);
    }
    archive_write_header(a, e);
    if (t == AE_IFREG && target.empty()) archive_write_data(a, "data\n", 5);
    archive_entry_free(e);
  };
  // A good file in a folder of its own comes first: the refusal must take both back.
  add("sub/good.txt", AE_IFREG, "");
  add(name, type, link);
  // Closing flushes the remaining data and the format's trailer, so `used` is final only after
  // this call.
  archive_write_close(a);
  archive_write_free(a);
  // Trims the 64 KiB buffer to the archive's real length.
  out.resize(used);
  return out;
}

TEST_F(Families, HostileNamesRefuseTheWholeExtraction) {
  struct Name {
    std::string name;
    int type;
    std::string link;
  } names[] = {
      {"../evil.txt", AE_IFREG, ""},
      {"/abs.txt", AE_IFREG, ""},
      {"a/../../evil.txt", AE_IFREG, ""},
      {"C:evil.txt", AE_IFREG, ""},
      {"C:/evil.txt", AE_IFREG, ""},
      {"..\\evil.txt", AE_IFREG, ""},
      {"//server/share/evil.txt", AE_IFREG, ""},
      {"sub/CON", AE_IFREG, ""},
      {"a.txt:stream", AE_IFREG, ""},
      {"trailing. ", AE_IFREG, ""},
      {"ctrl\x01.txt", AE_IFREG, ""},
      {"\xC2\xA5..\xC2\xA5" "evil.txt", AE_IFREG, ""},  // U+00A5 is '\' in code page 932
      {"link", AE_IFLNK, "/etc"},
      {"hard.txt", AE_IFREG, "../../etc/passwd"},
  };
  struct Format {
    const char* ext;
    int code;
  } formats[] = {{"tar", ARCHIVE_FORMAT_TAR_PAX_RESTRICTED}, {"zip", ARCHIVE_FORMAT_ZIP},
                 {"7z", ARCHIVE_FORMAT_7ZIP}};
  // Counts archives across all formats, so each gets a unique name and output folder.
  int n = 0;
  for (const Format& f : formats) {
    for (const Name& name : names) {
      // Hard-link rows are built only as tar; for zip and 7z that row is skipped.
      if (f.code != ARCHIVE_FORMAT_TAR_PAX_RESTRICTED && !name.link.empty() && name.type == AE_IFREG) continue;
      SCOPED_TRACE(std::string(f.ext) + " " + name.name);
      fs::path archive = dir_ / ("hostile" + std::to_string(++n) + "." + f.ext);
      WriteFile(archive, Hostile(f.code, name.name, name.type, name.link));
      // Extraction targets a folder inside a folder that does not exist yet; a refusal must create
      // neither.
      fs::path out = dir_ / ("out" + std::to_string(n)) / "deep";
      Result r = Arc({"-C", out.string(), "extract", archive.string()});
      EXPECT_NE(0, r.code);
      // Every hostile name, in every format, must get the same refusal code.
      EXPECT_NE(std::string::npos, r.err.find("32848")) << r.err;
      // The outer folder must be missing too, so the good entry written first was taken back along
      // with any folders made for it.
      EXPECT_FALSE(fs::exists(dir_ / ("out" + std::to_string(n)))) << "a folder was left";
    }
  }
  EXPECT_FALSE(fs::exists(dir_ / "evil.txt"));
}

TEST_F(Families, StoredLhaArchives) {
  const std::string text = "LHA stored\r\n";
  fs::path archive = dir_ / "stored.lzh";
  // The second name is raw code-page bytes with '\' as the folder separator; the listing and
  // extraction checks below test how it is converted.
  WriteFile(archive, lqrtest::StoredLha({{"readme.txt", text}, {"\x93\xFA\x96\x7B\\\x95\x5C.txt", "cp932"}}));
  Result type = Arc({"type", archive.string()});
  EXPECT_EQ("atLha\n", type.out) << type.err;
  Result list = Arc({"list", archive.string()});
  EXPECT_EQ(0, list.code) << list.err;
  // The listing shows the converted name with a backslash separator, like the other families.
  EXPECT_NE(std::string::npos, list.out.find(" 日本\\表.txt\n")) << list.out;
  // The LHA driver needs jse and jso for extraction.
  fs::path out = dir_ / "lha-out";
  // Extraction passes both switches explicitly as --option values.
  Result x = Arc({"--option", "jse=0", "--option", "jso=1", "-C", out.string(), "extract", archive.string()});
  EXPECT_EQ(0, x.code) << x.err;
  EXPECT_EQ(text, ReadFile(out / "readme.txt"));
  EXPECT_EQ("cp932", ReadFile(out / "日本" / "表.txt"));
  EXPECT_EQ(0, Arc({"check", archive.string()}).code);
  // Read only: creation is refused with its own code.
  Result pack = Arc({"--option", "jso=1", "-C", out.string(), "pack", (dir_ / "new.lzh").string()});
  EXPECT_NE(0, pack.code);
  EXPECT_NE(std::string::npos, pack.err.find("32803")) << pack.err;
  // A hostile name and a bad checksum.
  fs::path hostile = dir_ / "hostile.lzh";
  WriteFile(hostile, lqrtest::StoredLha({{"ok.txt", "x"}, {"..\\evil.txt", "evil"}}));
  // The good first entry plus "..\\evil.txt" must be refused as a whole, leaving the folder empty.
  Result refused = Arc({"--option", "jse=0", "--option", "jso=1", "-C", (dir_ / "h").string(), "extract",
                        hostile.string()});
  EXPECT_NE(std::string::npos, refused.err.find("32848")) << refused.err;
  EXPECT_TRUE(Files(dir_ / "h").empty());
  std::string bytes = ReadFile(archive);
  // Stored data sits verbatim in the archive, so find lands on readme.txt's content. Changing one
  // byte breaks its CRC-16 while the header stays intact.
  bytes[bytes.find("LHA stored")] = 'X';
  WriteFile(dir_ / "bad.lzh", bytes);
  EXPECT_NE(0, Arc({"check", (dir_ / "bad.lzh").string()}).code);
}

TEST_F(Families, FamiliesWithoutLibrarySayWhichIsMissing) {
  // Content detection cannot match these bytes, so the extensions pick the family whose missing
  // library must be named.
  WriteFile(dir_ / "a.arj", "not really");
  WriteFile(dir_ / "a.gza", "not really");
  Result arj = Arc({"list", (dir_ / "a.arj").string()});
  EXPECT_NE(0, arj.code);
  EXPECT_NE(std::string::npos, arj.err.find("UNARJ32J.DLL")) << arj.err;
  Result bga = Arc({"list", (dir_ / "a.gza").string()});
  EXPECT_NE(0, bga.code);
  EXPECT_NE(std::string::npos, bga.err.find("BGA32.DLL")) << bga.err;
  // RAR is read only.
  WriteFile(dir_ / "src" / "a.txt", "a");
  // Packing to a .rar name must fail.
  Result rar = Arc({"-C", (dir_ / "src").string(), "pack", (dir_ / "new.rar").string()});
  EXPECT_NE(0, rar.code);
}

}  // namespace
