// lqr-arc run as a program on temporary prefixes: round trips, passwords, damaged archives,
// the command line it hands to the library, and its errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "file_util.h"
#include "process.h"
#include "temp_dir.h"
#include "xvfb.h"

namespace {

namespace fs = std::filesystem;

using lqrtest::ReadFile;
using lqrtest::Tree;
using lqrtest::WriteFile;

// Exit status and captured standard output and error of one finished run of lqr-arc.
struct Result {
  int code;
  std::string out, err;
};

class LqrArc : public ::testing::Test {
 protected:
  // Runs lqr-arc headless in the prefix; `script` answers the password prompts.
  Result run(const std::vector<std::string>& args, const std::string& script = "", const fs::path& cwd = {}) {
    // LQR_UI_SCRIPT is always set. When it is empty, any prompt gets no answer and is cancelled,
    // as the refused listing shows.
    lqrtest::RunOptions options(
        LQR_BUILD_DIR "/bin/lqr-arc", args,
        {{"WINEPREFIX", (dir_ / "prefix").string()}, {"LQR_UI", "headless"}, {"LQR_UI_SCRIPT", script}});
    // Without cwd, relative names such as "out" or "a.yz1" resolve in the temporary folder.
    options.work_dir = cwd.empty() ? dir_ : cwd;
    lqrtest::RunResult r = lqrtest::Run(options);
    return Result{r.exit_code, r.out, r.err};
  }

  // A tree with nested folders, names in the code page (表 and ソ end in the byte 0x5C), an
  // empty file, a file of 1 MiB and many small files.
  fs::path make_tree() {
    // The tree holds 155 files: readme, empty, big, the two code-page files and 150 in many/.
    // Together they come to just over 1 MiB, the totals the progress test expects.
    fs::path src = dir_ / "src";
    WriteFile(src / "readme.txt", "hello\r\n");
    WriteFile(src / "empty.dat", "");
    // With a fixed seed the 1 MiB of random bytes is the same on every run and does not compress.
    std::mt19937 gen(7);
    std::string big(1 << 20, '\0');
    for (char& c : big) c = static_cast<char>(gen());
    WriteFile(src / "bin" / "big.bin", big);
    WriteFile(src / "日本語" / "表示.txt", "表示\n");
    WriteFile(src / "日本語" / "ソフト" / "ﾃｽﾄ.ini", "[a]\r\nb=1\r\n");
    for (int i = 0; i < 150; ++i) WriteFile(src / "many" / ("f" + std::to_string(i) + ".txt"), std::to_string(i));
    return src;
  }

  lqrtest::TempDir temp_{"lqr-arc"};
  const fs::path dir_ = temp_.path();
};

TEST_F(LqrArc, ProtectedFolderListsExtractsAndComparesEqual) {
  fs::path src = make_tree();
  fs::path archive = dir_ / "pack.yz1";
  // The password contains a space and must reach the library as one value.
  Result packed = run({"--password", "s3cret pw", "-C", src.string(), "pack", archive.string()});
  ASSERT_EQ(0, packed.code) << packed.err;

  // Listing needs the password: given, asked for and answered, or missing.
  Result listed = run({"--password", "s3cret pw", "list", archive.string()});
  ASSERT_EQ(0, listed.code) << listed.err;
  // Listings use '\\' as the separator, including in names whose code-page bytes end in 0x5C.
  EXPECT_NE(std::string::npos, listed.out.find(" 日本語\\ソフト\\ﾃｽﾄ.ini\n")) << listed.out;
  // The size of big.bin, 1 << 20 = 1048576, right-aligned in its column.
  EXPECT_NE(std::string::npos, listed.out.find("     1048576 ")) << listed.out;
  EXPECT_NE(std::string::npos, listed.out.find(" many\\f149.txt\n")) << listed.out;
  // The prompt names the archive, and says when the password given was wrong.
  Result prompted = run({"list", archive.string()}, "password wrong;password s3cret pw");
  EXPECT_EQ(0, prompted.code) << prompted.err;
  EXPECT_EQ("password \"Password\" \"Enter the password for \\\"pack.yz1\\\":\"\n"
            "password \"Password\" \"The password is wrong.\\nEnter the password for \\\"pack.yz1\\\":\"\n" +
                listed.out,
            prompted.out);
  // A wrong password on the command line is not fatal: the first prompt already reports it as
  // wrong, and the scripted answer then succeeds.
  Result wrongGiven = run({"--password", "nope", "list", archive.string()}, "password s3cret pw");
  EXPECT_EQ(0, wrongGiven.code) << wrongGiven.err;
  EXPECT_EQ(0u, wrongGiven.out.find("password \"Password\" \"The password is wrong.")) << wrongGiven.out;
  // With no script answer the prompt is cancelled, and the run ends with status 9 and error 32778.
  Result refused = run({"list", archive.string()});
  EXPECT_EQ(9, refused.code);
  EXPECT_NE(std::string::npos, refused.err.find("32778")) << refused.err;
  // The prompt showed once and was cancelled (nothing left in the script); nothing was listed.
  EXPECT_EQ("password \"Password\" \"Enter the password for \\\"pack.yz1\\\":\"\n", refused.out);
  // Four wrong answers at the prompt: a wrong password, not a missing one.
  Result wrongTyped = run({"list", archive.string()}, "password a;password b;password c;password d");
  // Status 8 (wrong password) rather than 9 (no password), after four scripted answers are all
  // rejected.
  EXPECT_EQ(8, wrongTyped.code) << wrongTyped.err;

  Result extracted = run({"--password", "s3cret pw", "-C", (dir_ / "out").string(), "extract", archive.string()});
  ASSERT_EQ(0, extracted.code) << extracted.err;
  auto expected = Tree(src);
  auto got = Tree(dir_ / "out");
  // Comparing sizes first gives a readable count when the trees differ; the equality then checks
  // every name and content.
  EXPECT_EQ(expected.size(), got.size());
  EXPECT_TRUE(expected == got);

  // A wrong password fails before any file or folder is created, so Tree of out2 is empty.
  Result wrong = run({"--password", "nope", "-C", (dir_ / "out2").string(), "extract", archive.string()});
  EXPECT_EQ(8, wrong.code);
  EXPECT_NE(std::string::npos, wrong.err.find("error 32778 (0x800A)")) << wrong.err;
  EXPECT_TRUE(Tree(dir_ / "out2").empty());

  Result checked = run({"--password", "s3cret pw", "check", archive.string()});
  EXPECT_EQ(0, checked.code) << checked.err;
}

TEST_F(LqrArc, RoundTripWithoutPasswordThroughWindowsPaths) {
  fs::path src = make_tree();
  // The lambda hands lqr-arc the paths through lqrtest::OnDriveZ instead of the host form.
  auto win = [](const fs::path& p) { return lqrtest::OnDriveZ(p); };
  // Relative names are taken in the current folder, as Windows does.
  Result packed = run({"-C", win(src), "pack", "plain.yz1"});
  ASSERT_EQ(0, packed.code) << packed.err;
  // "out" is relative, so it resolves to the temporary folder's out.
  Result extracted = run({"-C", "out", "extract", win(dir_ / "plain.yz1")});
  ASSERT_EQ(0, extracted.code) << extracted.err;
  EXPECT_TRUE(Tree(src) == Tree(dir_ / "out"));
  // An existing file is kept without -y, and replaced with it.
  WriteFile(dir_ / "out" / "readme.txt", "changed");
  // The trailing FILES argument selects readme.txt only. Without -y the changed file stays and the
  // run exits 1 with error 32784.
  Result kept = run({"-C", "out", "extract", "plain.yz1", "readme.txt"});
  EXPECT_EQ(1, kept.code);
  EXPECT_NE(std::string::npos, kept.err.find("32784")) << kept.err;
  EXPECT_EQ("changed", ReadFile(dir_ / "out" / "readme.txt"));
  // --overwrite is accepted after the positional arguments.
  Result replaced = run({"-C", "out", "extract", "plain.yz1", "readme.txt", "--overwrite"});
  EXPECT_EQ(0, replaced.code) << replaced.err;
  EXPECT_EQ("hello\r\n", ReadFile(dir_ / "out" / "readme.txt"));
  WriteFile(dir_ / "out" / "readme.txt", "changed again");
  // -y given to lqr-arc itself replaces the file just as --overwrite does.
  replaced = run({"-y", "-C", "out", "extract", "plain.yz1", "readme.txt"});
  EXPECT_EQ(0, replaced.code) << replaced.err;
  EXPECT_EQ("hello\r\n", ReadFile(dir_ / "out" / "readme.txt"));
  // type prints the family name alone on one line.
  Result type = run({"type", "plain.yz1"});
  EXPECT_EQ(0, type.code);
  EXPECT_EQ("atYz1\n", type.out);
}

TEST_F(LqrArc, DamagedArchivesFailCleanly) {
  fs::path src = make_tree();
  // The archive is packed with property c set to 1 and written to the temporary folder, the run's
  // working folder.
  ASSERT_EQ(0, run({"--option", "c=1", "-C", src.string(), "pack", "good.yz1"}).code);
  const std::string bytes = ReadFile(dir_ / "good.yz1");
  std::string flipped = bytes;
  // Flips the low bit of the byte one third into the archive.
  flipped[flipped.size() / 3] ^= 0x01;
  // A short or truncated file gives error 32834 and status 6, a flipped byte 32791 and 7, and
  // plain text 32793 and 5. Extract and check must agree on each.
  struct Row {
    const char* name;
    std::string content;
    const char* code;
    int status;  // of extract and of check
  } rows[] = {
      {"truncated.yz1", bytes.substr(0, bytes.size() * 2 / 3), "32834", 6},
      {"flipped.yz1", flipped, "32791", 7},
      {"short.yz1", bytes.substr(0, 5), "32834", 6},
      {"text.yz1", "just some text, no archive here\n", "32793", 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFile(dir_ / "damaged" / row.name, row.content);
    // Extraction runs with damaged/ as its working folder, so any stray temporary file there would
    // change this snapshot.
    const auto before = Tree(dir_ / "damaged");
    fs::path dest = dir_ / "dest" / row.name;
    Result r = run({"-C", dest.string(), "extract", (dir_ / "damaged" / row.name).string()}, "", dir_ / "damaged");
    EXPECT_EQ(row.status, r.code);
    EXPECT_NE(std::string::npos, r.err.find("error " + std::string(row.code))) << r.err;
    // Nothing beside the archive; in the destination only whole files of the tree.
    EXPECT_TRUE(before == Tree(dir_ / "damaged"));
    // A partial extraction is allowed, but each file written must equal its source byte for byte;
    // folder entries are skipped.
    for (const auto& [name, content] : Tree(dest)) {
      if (name.back() == '/') continue;
      EXPECT_TRUE(fs::exists(src / name)) << name;
      EXPECT_EQ(ReadFile(src / name), content) << name;
    }
    // check must fail with the same status and error code as extract.
    Result check = run({"check", (dir_ / "damaged" / row.name).string()});
    EXPECT_EQ(row.status, check.code) << check.err;
    EXPECT_NE(std::string::npos, check.err.find("error " + std::string(row.code))) << check.err;
  }
}

TEST_F(LqrArc, CommandLineOptionsAndVerbose) {
  WriteFile(dir_ / "src" / "a.txt", "a");
  // In this table, property m changes how c reaches the library: with m=9, c=5 passes as -c5 -y0;
  // with m=0, as -c2 -y2. User options are appended as given, so " -y" leaves two spaces, and the
  // password comes last, quoted as "-ppw".
  struct Row {
    std::vector<std::string> args;
    std::string command;  // after "command: x" or "command: c"
  } rows[] = {
      {{"extract"}, "x -+ "},
      {{"--option", "m=9", "--option", "c=5", "extract"}, "x -+ -c5 -y0 "},
      {{"--option", "m=0", "--option", "c=5", "extract"}, "x -+ -c2 -y2 "},
      {{"--option", "n=1", "--option", "x=1", "--user-options", " -y", "extract"}, "x -+ -i -x1  -y"},
      {{"--progress", "extract"}, "x -+ -i "},
      {{"--password", "pw", "--user-options", "-y", "extract"}, "x -+ -y \"-ppw\""},
  };
  ASSERT_EQ(0, run({"-C", (dir_ / "src").string(), "pack", "a.yz1"}).code);
  for (const Row& row : rows) {
    // C:\out is never created and the exit status is not checked; only the command line printed by
    // --verbose matters.
    std::vector<std::string> args = {"--verbose", "-C", "C:\\out"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    args.push_back("a.yz1");
    Result r = run(args);
    // The archive name and the destination follow the command, each quoted, with the destination
    // given a trailing backslash: "C:\out" becomes "C:\out\".
    std::string expected = "command: " + row.command + " \"a.yz1\" \"C:\\out\\\" \n";
    EXPECT_NE(std::string::npos, r.out.find(expected)) << "args: " << ::testing::PrintToString(row.args)
                                                          << "\nout: " << r.out << "\nerr: " << r.err;
  }
}

// --progress draws the whole operation on one line: files and bytes of the total, with short
// names, never a full path, for packing and extracting (everything, or what FILES select).
TEST_F(LqrArc, ProgressCoversTheWholeOperation) {
  fs::path src = make_tree();
  // "many\f1*" matches f1, f10 to f19 and f100 to f149: 1 + 10 + 50 = 61 files. "bin" selects the
  // folder holding only big.bin.
  struct Row {
    std::vector<std::string> args;
    std::string last;  // what the last state drawn begins with
  } rows[] = {
      {{"--password", "pw", "-C", src.string(), "pack", "t.yz1"}, "packing  155/155 files  1.0 MiB/1.0 MiB  100%  "},
      {{"--password", "pw", "-C", "out", "extract", "t.yz1"}, "extracting  155/155 files  1.0 MiB/1.0 MiB  100%  "},
      {{"--password", "pw", "-y", "-C", "out", "extract", "t.yz1", "many\\f1*"}, "extracting  61/61 files  "},
      {{"--password", "pw", "-y", "-C", "out", "extract", "t.yz1", "bin"}, "extracting  1/1 files  1.0 MiB/1.0 MiB  100%"},
      // Another family's library: the tar library's packing and extracting.
      {{"-C", src.string(), "pack", "t.tgz"}, "packing  155/155 files  1.0 MiB/1.0 MiB  100%  "},
      {{"-y", "-C", "out", "extract", "t.tgz", "many\\f1*"}, "extracting  61/61 files  "},
      // Without the password the total cannot be known; the failure follows the line.
      {{"-y", "-C", "out", "extract", "t.yz1"}, ""},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args = row.args;
    // --progress goes first, ahead of the row's own options.
    args.insert(args.begin(), "--progress");
    SCOPED_TRACE(::testing::PrintToString(args));
    Result r = run(args);
    // An empty expectation marks the run without a password: status 9 and an error that begins
    // with the command's prefix.
    if (row.last.empty()) {
      EXPECT_EQ(9, r.code);
      EXPECT_EQ(0u, r.err.rfind("lqr-arc: extract: ", 0)) << r.err;
      continue;
    }
    ASSERT_EQ(0, r.code) << r.err;
    // One line, redrawn in place.
    ASSERT_FALSE(r.err.empty());
    // The only newline must be the final character; every redraw before it starts with '\r'.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    // When no '\r' exists, rfind gives npos and npos + 1 wraps to 0, so the whole text is taken.
    std::string last = r.err.substr(r.err.rfind('\r') + 1);
    EXPECT_EQ(0u, last.rfind(row.last, 0)) << last;
    // The last state must also show a rate and an elapsed time.
    EXPECT_NE(std::string::npos, last.find("/s  in ")) << last;
    // Names appear short: neither the Z: form nor the host path of the temporary folder may show.
    EXPECT_EQ(std::string::npos, r.err.find("Z:\\")) << r.err;
    EXPECT_EQ(std::string::npos, r.err.find(dir_.string())) << r.err;
  }
}

TEST_F(LqrArc, ErrorsExitWithAMessage) {
  WriteFile(dir_ / "src" / "a.txt", "a");
  ASSERT_EQ(0, run({"-C", (dir_ / "src").string(), "pack", "a.yz1"}).code);
  WriteFile(dir_ / "note.txt", "text");
  // In this table, usage errors exit 2, a missing archive 4 and an unknown family 5; the other
  // rows keep the default of 1.
  struct Row {
    std::vector<std::string> args;
    std::string message;
    int code = 1;
  } rows[] = {
      {{}, "no command given", 2},
      {{"frobnicate", "a.yz1"}, "unknown command", 2},
      {{"list"}, "list needs an archive", 2},
      {{"--option", "nosuch=1", "extract", "a.yz1"}, "no property named \"nosuch\"", 2},
      {{"--option", "c=300", "extract", "a.yz1"}, "takes a number from -128 to 127", 2},
      {{"--type", "atFoo", "list", "a.yz1"}, "unknown archive type", 2},
      {{"--bogus", "list", "a.yz1"}, "unknown option \"--bogus\"", 2},
      {{"list", "a.yz1", "-q"}, "unknown option \"-q\"", 2},
      {{"--verbose=1", "list", "a.yz1"}, "unknown option \"--verbose=1\"", 2},
      {{"list", "a.yz1", "--password"}, "--password needs a value", 2},
      {{"-C"}, "-C needs a value", 2},
      {{"list", "missing.yz1"}, "no such file", 4},
      {{"type", "note.txt"}, "not an archive of a known family", 5},
      // An English explanation first, the component's own text after it.
      {{"remove", "a.yz1", "a.txt"},
       "lqr-arc: files cannot be removed from archives of this format\n  "
       "この形式の書庫ではファイルの削除をサポートしておりません。\n"},
      {{"update", "a.yz1", "a.txt"},
       "lqr-arc: archives of this format cannot be updated\n  この形式の書庫では書庫の更新をサポートしておりません。\n"},
      {{"--type", "atYz1", "extract", "note.txt"}, "error 32793 (0x8019)", 5},
      {{"-C", "C:\\x", "extract", "note.txt"}, "\"note.txt\" is not an archive of a known family", 5},
      {{"pack", "new.txt", "note.txt"}, "the archive's format cannot be told"},
      {{"pack", "new.txt", "note.txt"}, "書庫の形式を判別できません。"},
      {{"sfx", "a.yz1"}, "yz1 書庫からのDOS自己解凍書庫の作成には yzdos16.sfx が必要です。"},
      {{"--option", "gw=1", "sfx", "a.yz1"}, "yzw32cui.sfx か yzdec.exe が必要です。"},
  };
  // Every message, including the component's own text, comes after a line starting "lqr-arc: ".
  for (const Row& row : rows) {
    Result r = run(row.args);
    EXPECT_EQ(row.code, r.code) << ::testing::PrintToString(row.args);
    EXPECT_NE(std::string::npos, r.err.find(row.message)) << ::testing::PrintToString(row.args) << "\n" << r.err;
    EXPECT_EQ(0u, r.err.rfind("lqr-arc: ", 0)) << r.err;
  }
  Result help = run({"--help"});
  EXPECT_EQ(0, help.code);
  EXPECT_NE(std::string::npos, help.out.find("--password TEXT")) << help.out;
  // --version is honoured even after a command, and prints to standard output.
  Result version = run({"list", "--version"});
  EXPECT_EQ(0, version.code);
  EXPECT_EQ(0u, version.out.rfind("lqr-arc ", 0)) << version.out;
}

TEST_F(LqrArc, SelfExtractorFromTheStubOnTheSearchPath) {
  WriteFile(dir_ / "src" / "a.txt", "a");
  ASSERT_EQ(0, run({"-C", (dir_ / "src").string(), "pack", "a.yz1"}).code);
  // The current folder is on the search path.
  WriteFile(dir_ / "yzdos16.sfx", "STUB");
  // A destination folder that does not exist: an error, and nothing written.
  Result r = run({"-C", (dir_ / "sfx").string(), "sfx", "a.yz1"});
  // A destination folder that does not exist gives exit 1, and the run must not create it.
  EXPECT_EQ(1, r.code);
  EXPECT_NE(std::string::npos, r.err.find("Cannot create file")) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "sfx"));
  fs::create_directories(dir_ / "sfx");
  r = run({"-C", (dir_ / "sfx").string(), "sfx", "a.yz1"});
  ASSERT_EQ(0, r.code) << r.err;
  const std::string archive = ReadFile(dir_ / "a.yz1");
  const std::string sfx = ReadFile(dir_ / "sfx" / "a.exe");
  // The self-extractor is the stub, the archive unchanged, then a 4-byte trailer.
  ASSERT_EQ(4 + archive.size() + 4, sfx.size());
  EXPECT_EQ("STUB" + archive, sfx.substr(0, sfx.size() - 4));
  const auto* tail = reinterpret_cast<const unsigned char*>(sfx.data() + sfx.size() - 4);
  // The trailer holds the archive size big-endian: a 300-byte archive would end in 00 00 01 2C.
  EXPECT_EQ(archive.size(), (size_t{tail[0]} << 24) | (size_t{tail[1]} << 16) | (size_t{tail[2]} << 8) | tail[3]);
  // Listed by content from behind the stub.
  Result listed = run({"--type", "atYz1", "list", (dir_ / "sfx" / "a.exe").string()});
  EXPECT_EQ(0, listed.code) << listed.err;
  EXPECT_NE(std::string::npos, listed.out.find(" a.txt\n")) << listed.out;
}

TEST_F(LqrArc, PackReportsEveryFileLeftOutByName) {
  fs::path src = dir_ / "src";
  WriteFile(src / "kept.txt", "kept");
  WriteFile(src / "café.txt", "code page 932 has no é");
  WriteFile(src / "Case.txt", "upper");
  WriteFile(src / "case.txt", "lower");
  WriteFile(src / "sub" / "inner.txt", "inner");
  fs::create_symlink("inner.txt", src / "sub" / "file-link");
  fs::create_directory_symlink("sub", src / "folder-link");
  WriteFile(src / "locked" / "hidden.txt", "behind a folder that cannot be read");
  fs::create_directories(src / "nest" / "void");
  // With no permissions the folder cannot be listed, except by root, which the privileged flag
  // accounts for.
  fs::permissions(src / "locked", fs::perms::none);
  const bool privileged = geteuid() == 0;  // reads any folder whatever its permissions

  Result packed = run({"-C", src.string(), "pack", "out.yz1"});
  // Permissions are restored right after the run, before any check, so later steps can read and
  // remove the folder.
  fs::permissions(src / "locked", fs::perms::owner_all);
  // Status 3 marks a pack that succeeded but left files out.
  EXPECT_EQ(3, packed.code) << packed.err;
  const char* const leftOut[] = {
      "lqr-arc: left out \"caf?.txt\": the system's code page cannot represent its name\n",
      "lqr-arc: left out \"case.txt\": differs only in case from \"Case.txt\", which is packed\n",
      "lqr-arc: left out \"sub\\file-link\": a link, which is never followed or stored\n",
      "lqr-arc: left out \"folder-link\": a link, which is never followed or stored\n",
      "lqr-arc: left out \"locked\": the folder cannot be read\n",
      "lqr-arc: left out \"nest\\void\": an empty folder (only files are stored)\n",
  };
  for (const char* line : leftOut) {
    if (privileged && std::string(line).find("locked") != std::string::npos) continue;
    EXPECT_NE(std::string::npos, packed.err.find(line)) << line << "\n" << packed.err;
  }
  // Six files are left out, or five when running as root, because locked is then read.
  EXPECT_NE(std::string::npos, packed.err.find("lqr-arc: pack: " + std::to_string(privileged ? 5 : 6) + " left out"))
      << packed.err;
  // The rest is packed, each name once.
  Result listed = run({"list", "out.yz1"});
  ASSERT_EQ(0, listed.code) << listed.err;
  // The listing is expected in name order, with upper case before lower case.
  std::string expected = " Case.txt\n kept.txt\n";
  if (privileged) expected += " locked\\hidden.txt\n";
  expected += " sub\\inner.txt\n";
  std::string names;
  // For each ':' with a space three characters later, the text from that space through the newline
  // is one name, such as " Case.txt\n"; the scan then resumes at the end of that line.
  for (size_t at = listed.out.find(':'); at != std::string::npos; at = listed.out.find(':', at + 1))
    if (at + 3 < listed.out.size() && listed.out[at + 3] == ' ') {
      size_t end = listed.out.find('\n', at);
      names += listed.out.substr(at + 3, end + 1 - (at + 3));
      at = end;
    }
  EXPECT_EQ(expected, names) << listed.out;

  // Nothing selected: said so, no archive, not a success. A selection that passes no link (no
  // recursion) exits 0 quietly.
  Result empty = run({"-C", src.string(), "pack", "none.yz1", "*.none"});
  // A pattern that matches nothing gives exit 1, and no archive is created.
  EXPECT_EQ(1, empty.code);
  EXPECT_NE(std::string::npos, empty.err.find("nothing to pack")) << empty.err;
  EXPECT_FALSE(fs::exists(dir_ / "none.yz1"));
  Result clean = run({"--option", "r=0", "-C", src.string(), "pack", "clean.yz1", "kept.txt", "sub\\inner.txt"});
  EXPECT_EQ(0, clean.code) << clean.err;
  // The selection is chosen so that nothing is left out, so the run must print nothing at all on
  // error.
  EXPECT_EQ("", clean.err);

  // The library choosing: it stores folders, empty ones too, and names what it skips.
  fs::permissions(src / "locked", fs::perms::none);
  // PackFilter=pfArchiver lets the library pick the files, with locked made unreadable again
  // first.
  Result library = run({"--option", "PackFilter=pfArchiver", "-C", src.string(), "pack", "lib.yz1"});
  fs::permissions(src / "locked", fs::perms::owner_all);
  EXPECT_EQ(3, library.code) << library.err;
  const char* const skipped[] = {
      "the system's code page cannot represent its name\n",
      "file-link\": a link, which is never followed or stored\n",
      "folder-link\": a link, which is never followed or stored\n",
      "locked\": the folder cannot be read\n",
  };
  for (const char* reason : skipped) {
    if (privileged && std::string(reason).find("locked") != std::string::npos) continue;
    EXPECT_NE(std::string::npos, library.err.find(reason)) << reason << "\n" << library.err;
  }
  // The library also stores the empty folder that lqr-arc's own selection leaves out.
  EXPECT_NE(std::string::npos, run({"list", "lib.yz1"}).out.find(" nest\\void\n"));
}


// Each cause of failure has its own status and message, for Yz1 and for archives made by
// Debian's tools; the family is found by content for a misnamed archive.
TEST_F(LqrArc, CausesOfFailureHaveTheirOwnStatus) {
  fs::path src = dir_ / "src";
  WriteFile(src / "a.txt", "hello\n");
  std::mt19937 gen(11);
  std::string big(300000, '\0');
  // Random bytes do not compress, so big.bin makes up most of the archive.
  for (char& c : big) c = static_cast<char>(gen());
  WriteFile(src / "sub" / "big.bin", big);
  // A byte in the middle lands in big.bin's data; two thirds cut the archive short.
  auto damage = [&](const std::string& name) {
    std::string bytes = ReadFile(dir_ / name);
    std::string flipped = bytes;
    // XOR with 0x55 changes four bits of the middle byte.
    flipped[flipped.size() / 2] ^= 0x55;
    WriteFile(dir_ / ("flip-" + name), flipped);
    WriteFile(dir_ / ("cut-" + name), bytes.substr(0, bytes.size() * 2 / 3));
  };
  ASSERT_EQ(0, run({"--password", "pw", "-C", src.string(), "pack", "p.yz1"}).code);
  damage("p.yz1");
  // Misnamed copies: copy.txt must be handled by content, while copy.tgz must be refused with a
  // hint naming its family.
  fs::copy_file(dir_ / "p.yz1", dir_ / "copy.txt");
  fs::copy_file(dir_ / "p.yz1", dir_ / "copy.tgz");
  WriteFile(dir_ / "note.txt", "no archive here\n");
  WriteFile(dir_ / "x.arj", "whatever its content");
  const bool zip = lqrtest::OnPath("zip");
  if (zip) {
    // zip runs inside src with "." so the stored names are relative, and the archives land outside
    // src.
    lqrtest::RunOptions plain("/usr/bin/env", {"zip", "-qr", (dir_ / "z.zip").string(), "."});
    plain.work_dir = src;
    ASSERT_EQ(0, lqrtest::Run(plain).exit_code);
    lqrtest::RunOptions secret("/usr/bin/env", {"zip", "-qr", "-P", "pw", (dir_ / "ze.zip").string(), "."});
    secret.work_dir = src;
    ASSERT_EQ(0, lqrtest::Run(secret).exit_code);
    damage("z.zip");
  }

  // In this table, the statuses are 4 for a missing file, 5 for the wrong family, 6 for truncated,
  // 7 for damaged, 8 for a wrong password and 9 for a missing one.
  struct Row {
    std::vector<std::string> args;  // before the command
    std::vector<std::string> commands;
    std::string archive;
    int status;
    std::string message;
    bool needsZip = false;
  } rows[] = {
      {{}, {"check", "extract", "list", "type"}, "missing.yz1", 4, "no such file \"missing.yz1\""},
      {{}, {"check", "extract", "list", "type"}, "note.txt", 5, "\"note.txt\" is not an archive of a known family"},
      {{"--type", "atZip"}, {"check", "extract"}, "p.yz1", 5, "error 32793 (0x8019)"},
      {{"--password", "pw"}, {"check", "extract"}, "cut-p.yz1", 6, "error 32834 (0x8042): the archive is truncated"},
      {{"--password", "pw"}, {"check"}, "flip-p.yz1", 7, "damaged\ndamaged: sub\\big.bin\n"},
      {{"--password", "pw"}, {"extract"}, "flip-p.yz1", 7, "damaged, not extracted: sub\\big.bin"},
      {{"--password", "bad"}, {"check", "extract", "list"}, "p.yz1", 8, "(0x800A): the password given is wrong"},
      {{}, {"check", "extract", "list"}, "p.yz1", 9, "(0x800A): the archive is protected and no password was given"},
      // Found by content: the password reaches listing and checking.
      {{"--password", "pw"}, {"check", "list", "extract"}, "copy.txt", 0, ""},
      {{"--password", "pw"}, {"list"}, "copy.tgz", 5, "\nby its content it is atYz1: give --type atYz1"},
      {{}, {"list"}, "x.arj", 1, "UNARJ32J.DLL"},
      {{}, {"check", "extract"}, "cut-z.zip", 6, "error 32834 (0x8042)", true},
      {{}, {"check", "extract"}, "flip-z.zip", 7, "damaged, not extracted: sub\\big.bin", true},
      {{"--password", "bad"}, {"check", "extract"}, "ze.zip", 8, "the password given is wrong", true},
      {{}, {"check", "extract"}, "ze.zip", 9, "no password was given", true},
      {{"--password", "pw"}, {"check", "extract", "list"}, "ze.zip", 0, "", true},
  };
  // n gives every command of every row its own destination folder.
  int n = 0;
  for (const Row& row : rows) {
    if (row.needsZip && !zip) continue;
    for (const std::string& command : row.commands) {
      std::vector<std::string> args = row.args;
      args.insert(args.end(), {"-C", (dir_ / "out" / std::to_string(++n)).string(), command, row.archive});
      SCOPED_TRACE(::testing::PrintToString(args));
      Result r = run(args);
      EXPECT_EQ(row.status, r.code) << r.err;
      // A success must leave standard error completely empty.
      if (row.status == 0) {
        EXPECT_EQ("", r.err);
        continue;
      }
      EXPECT_NE(std::string::npos, r.err.find(row.message)) << r.err;
      // The missing library is the component's exception, not the command's failure.
      if (row.archive != "x.arj") {
        EXPECT_EQ(0u, r.err.rfind("lqr-arc: " + command + ": ", 0)) << r.err;
      }
    }
  }
  // type names copy.tgz by its content even though its extension says otherwise.
  EXPECT_EQ("atYz1\n", run({"type", "copy.tgz"}).out);
  // Nothing is left behind in the temporary folder by checking through extraction.
  if (zip) {
    // The zip runs must leave the prefix's Windows temporary folder empty.
    EXPECT_TRUE(Tree(dir_ / "prefix" / "drive_c" / "windows" / "temp").empty());
  }
}

}  // namespace
