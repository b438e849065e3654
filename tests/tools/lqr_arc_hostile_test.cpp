// lqr-arc against hostile Yz1 archives made with the library's own writer: names that would
// leave the destination once in the code page, names that would drive the terminal, an index
// beyond the reader's limits, and an extraction interrupted by a signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include "codes.h"
#include "craft.h"
#include "file_util.h"
#include "format.h"
#include "process.h"
#include "temp_dir.h"
#include "writer.h"

namespace {

namespace fs = std::filesystem;

using lqrtest::Tree;
using lqrtest::WriteFile;

// Exit status and captured standard output and error of one finished run of lqr-arc.
struct Result {
  int code;
  std::string out, err;
};

class LqrArcHostile : public ::testing::Test {
 protected:
  // Builds the run options shared by run() and by the Child in the interruption test. Each test
  // gets its own prefix inside its temporary folder and the headless UI. The working folder is the
  // temporary folder, so relative names resolve there.
  lqrtest::RunOptions options(const std::vector<std::string>& args) {
    lqrtest::RunOptions o(LQR_BUILD_DIR "/bin/lqr-arc", args,
                          {{"WINEPREFIX", (dir_ / "prefix").string()}, {"LQR_UI", "headless"}});
    o.work_dir = dir_;
    return o;
  }
  Result run(const std::vector<std::string>& args) {
    lqrtest::RunResult r = lqrtest::Run(options(args));
    return Result{r.exit_code, r.out, r.err};
  }

  // temp_ must stay declared before dir_: members are initialised in declaration order, and dir_
  // reads temp_.path().
  lqrtest::TempDir temp_{"lqr-arc-hostile"};
  const fs::path dir_ = temp_.path();
};

// Flags bytes below 0x20 other than '\n', and DEL. Bytes from 0x80 up pass, so "a\x1Bb" gives true
// while "a\nb" and the two bytes C2 9B give false.
bool HasControlCharacters(const std::string& text) {
  for (unsigned char c : text)
    if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
  return false;
}

TEST_F(LqrArcHostile, NamesThatLeaveTheDestinationInTheCodePageWriteNothing) {
  // A fine entry first: a refusal must come before anything is written.
  const char* names[] = {
      "docs/..\xC2\xA5..\xC2\xA5..\xC2\xA5..\xC2\xA5" "escaped.txt",  // ¥ becomes '\'
      "..\xC2\xA5" "escaped.txt",
      "PROGRA\xE2\x80\xBE" "1/x.txt",  // ‾ becomes '~': another file's short name
      "..\\escaped.txt",
      "a/../../escaped.txt",
      "/tmp/escaped.txt",
      "C:escaped.txt",
      "Z:\\escaped.txt",
      "\\\\server\\share\\escaped.txt",
      "docs/CON",
      "docs/com\xC2\xB9.txt",
      "docs/x.txt:stream",
      "docs/trailing.",
      "bell\x07.txt",
  };
  const fs::path work = dir_ / "work";  // the prefix lies beside it
  for (const char* name : names) {
    SCOPED_TRACE(::testing::PrintToString(std::string(name)));
    fs::path arc = work / "hostile.yz1";
    // The archive is rewritten on each pass, so each run sees exactly one hostile name after
    // first.txt.
    WriteFile(arc, yz1test::make_archive({{"first.txt", "fine"}, {name, "evil"}}));
    // The destination sits three levels below work. The deepest climb, from out/docs up four
    // levels, would land in work itself, where Tree(work) still sees it.
    fs::path dest = work / "a" / "b" / "out";
    fs::create_directories(dest);
    // The leading space in " -y" is part of the text handed on as user options. Every name must
    // give exit 1 with 0x8050 in the error text.
    Result r = run({"--user-options", " -y", "-C", dest.string(), "extract", arc.string()});
    EXPECT_EQ(1, r.code);
    EXPECT_NE(std::string::npos, r.err.find("(0x8050)")) << r.err;
    EXPECT_FALSE(HasControlCharacters(r.err)) << r.err;
    // Tree maps relative paths to contents, with folders ending in '/' and empty. Once the archive
    // is dropped, only the empty destination chain may remain.
    auto all = Tree(work);
    all.erase("hostile.yz1");
    EXPECT_EQ(all, (std::map<std::string, std::string>{{"a/", ""}, {"a/b/", ""}, {"a/b/out/", ""}}));
    // Removing a/ makes the next name start from an empty destination.
    fs::remove_all(work / "a");
  }
  // Names whose double-byte characters end in the byte 0x5C (表, ソ) stay where they belong.
  fs::path arc = dir_ / "fine.yz1";
  WriteFile(arc, yz1test::make_archive({{"表/ソフト.txt", "ok"}}));
  // This run passes no -y and uses a destination that does not exist yet; exit 0 is required.
  Result r = run({"-C", (dir_ / "fine").string(), "extract", arc.string()});
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_EQ((std::map<std::string, std::string>{{"表/", ""}, {"表/ソフト.txt", "ok"}}), Tree(dir_ / "fine"));
}

TEST_F(LqrArcHostile, ListingEscapesControlCharactersInNames) {
  fs::path arc = dir_ / "names.yz1";
  WriteFile(arc, yz1test::make_archive({{"red\x1B[31m.txt", "1"}, {"two\nlines.txt", "2"}, {"csi\xC2\x9B" "2J", "3"}}));
  Result r = run({"list", arc.string()});
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_NE(std::string::npos, r.out.find(" red\\x1B[31m.txt\n")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find(" two\\x0Alines.txt\n")) << r.out;
  EXPECT_FALSE(HasControlCharacters(r.out)) << r.out;
  EXPECT_EQ(3, std::count(r.out.begin(), r.out.end(), '\n')) << r.out;
}

TEST_F(LqrArcHostile, AnIndexBeyondTheLimitGivesTheSameErrorFromListTypeAndExtract) {
  fs::path arc = dir_ / "big-index.yz1";
  WriteFile(arc, yz1test::with_header(yz1test::make_archive({{"a.txt", "a"}}),
                                      [](yz1::Header& h) { h.index_raw = yz1::kMaxIndexRaw + 1; }));
  Result extracted = run({"-C", (dir_ / "out").string(), "extract", arc.string()});
  Result listed = run({"list", arc.string()});
  Result type = run({"type", arc.string()});
  // Extract, list and type must agree: exit 1, the same 0x8023 message, and nothing on standard
  // output.
  for (const Result* r : {&extracted, &listed, &type}) {
    EXPECT_EQ(1, r->code);
    EXPECT_NE(std::string::npos, r->err.find("error 32803 (0x8023): beyond the library's limits")) << r->err;
    EXPECT_EQ("", r->out);
  }
  // Only type is also required to state the cause in words.
  EXPECT_NE(std::string::npos, type.err.find("archive index too large")) << type.err;
  // A sound archive, protected or not, is still named.
  WriteFile(dir_ / "plain.yz1", yz1test::make_archive({{"a.txt", "a"}}));
  // A password-protected archive with no entries at all: finish() runs right after construction.
  yz1::MemorySink sink;
  {
    yz1::WriterOptions o;
    o.password = "pw";
    yz1::ArchiveWriter w(sink, o);
    w.finish();
  }
  WriteFile(dir_ / "protected.yz1", std::string(sink.bytes.begin(), sink.bytes.end()));
  for (const char* name : {"plain.yz1", "protected.yz1"}) {
    Result named = run({"type", (dir_ / name).string()});
    // type must name both archives without any password.
    EXPECT_EQ(0, named.code) << name << ": " << named.err;
    EXPECT_EQ("atYz1\n", named.out) << name;
  }
}

TEST_F(LqrArcHostile, AnInterruptedExtractionLeavesNoTemporaryFile) {
  // 1 GiB of zeros packs into a few kilobytes and takes a while to write.
  yz1::MemorySink sink;
  {
    yz1::WriterOptions o;
    // Packed at level 1, the zeros still take long enough to write that the signal arrives
    // mid-extraction.
    o.level = 1;
    yz1::ArchiveWriter w(sink, o);
    yz1::EntryInfo e;
    e.name = "zeros.bin";
    w.begin_entry(e);
    const std::string mib(1 << 20, '\0');
    // 1024 writes of 1 MiB give the 1 GiB entry.
    for (int i = 0; i < 1024; ++i) w.write(mib.data(), mib.size());
    w.end_entry();
    w.finish();
  }
  WriteFile(dir_ / "zeros.yz1", std::string(sink.bytes.begin(), sink.bytes.end()));
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
    fs::path dest = dir_ / "dest";
    fs::create_directories(dest);
    // Unlike Run, Child returns while the process is still running, so the test can watch and
    // signal it.
    lqrtest::Child child(options({"-C", dest.string(), "extract", (dir_ / "zeros.yz1").string()}));
    ASSERT_TRUE(child.started());
    // Signal as soon as the temporary file is there.
    bool seen = false;
    // Polls every 5 ms for at most 6000 rounds, about 30 seconds plus scan time, for a name
    // starting with "~yz1".
    for (int i = 0; i < 6000 && !seen; ++i) {
      for (auto& e : fs::directory_iterator(dest))
        if (e.path().filename().string().starts_with("~yz1")) seen = true;
      if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(seen) << "no temporary file appeared";
    child.Signal(signal);
    EXPECT_EQ(std::optional<int>(-1), child.Wait(60)) << "ended by the signal";
    // An empty destination means neither the temporary file nor a partial zeros.bin is left. The
    // message calls begin() only when the check fails.
    EXPECT_TRUE(Tree(dest).empty()) << "left behind: " << Tree(dest).begin()->first;
    fs::remove_all(dest);
  }
}

}  // namespace
