// The families' libraries called in-process, as the archive layer calls them, for what the
// command-line tool never sends them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "file_util.h"
#include "process.h"
#include "test_prefix.h"
#include "windows.h"

namespace {

namespace fs = std::filesystem;
using lqrtest::OnDriveZ;

using Main = int(WINAPI*)(HWND, LPCSTR, LPSTR, DWORD);

// A base folder given by switch without its closing backslash ("-oC:\out", as 7-Zip's users
// write it) is that folder: the files land in it and no folder named by its cut-off name appears.
TEST(FamilyLibraries, BaseFolderBySwitchWithoutBackslash) {
  lqrtest::ScratchPrefix prefix("lqr-families-calls");
  const fs::path dir = prefix.root();
  lqrtest::WriteFile(dir / "src" / "readme.txt", "hello\n");
  struct Case {
    const char* dll;
    const char* entry;
    std::vector<std::string> make;  // run in src; "@" is the archive
    std::string line;               // A: archive, D: destination
  };
  const Case cases[] = {
      {"tar32.dll", "Tar", {"/usr/bin/bsdtar", "-cf", "@", "readme.txt"}, "x -f \"A\" -o \"D\""},
      {"7-zip32.dll", "SevenZip", {"/usr/bin/7zz", "a", "-bso0", "-bsp0", "@", "readme.txt"}, "x \"-oD\" \"A\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dll);
    const fs::path archive = dir / (std::string(c.entry) + ".arc"), out = dir / (std::string(c.entry) + "-out");
    std::vector<std::string> args(c.make.begin() + 1, c.make.end());
    for (std::string& a : args)
      if (a == "@") a = archive.string();
    lqrtest::RunOptions make(c.make[0], args);
    make.work_dir = dir / "src";
    ASSERT_EQ(0, lqrtest::Run(make).exit_code);

    HMODULE m = LoadLibraryA(c.dll);
    ASSERT_NE(nullptr, m);
    auto main = reinterpret_cast<Main>(reinterpret_cast<void*>(GetProcAddress(m, c.entry)));
    ASSERT_NE(nullptr, main);
    std::string line;
    for (char ch : c.line) line += ch == 'A' ? OnDriveZ(archive) : ch == 'D' ? OnDriveZ(out) : std::string(1, ch);
    char output[4096] = "";
    EXPECT_EQ(0, main(nullptr, line.c_str(), output, sizeof output)) << output;
    EXPECT_EQ("hello\n", lqrtest::ReadFile(out / "readme.txt"));
    std::string cut = out.filename().string();
    cut.pop_back();
    EXPECT_FALSE(fs::exists(dir / cut)) << "a folder named " << cut << " was made";
  }
}

// A ZIP entry whose headers declare 10 bytes and whose data expands to 8 MiB stops as damaged at
// the declared size: with files limited to 1 MiB, nothing runs into the limit (which a write of
// the whole expansion would, failing with "cannot write" instead).
TEST(FamilyLibraries, DataBeyondTheDeclaredSizeStopsAtIt) {
  lqrtest::ScratchPrefix prefix("lqr-families-calls");
  const fs::path dir = prefix.root(), archive = dir / "bomb.zip", out = dir / "out";
  lqrtest::WriteFile(dir / "src" / "zeros.bin", std::string(8 << 20, '\0'));
  lqrtest::RunOptions make("/usr/bin/zip", {"-q", "-X", archive.string(), "zeros.bin"});
  make.work_dir = dir / "src";
  ASSERT_EQ(0, lqrtest::Run(make).exit_code);
  // The uncompressed size in the local header (offset 22) and in the central one (offset 24).
  std::string bytes = lqrtest::ReadFile(archive);
  size_t central = bytes.find("PK\x01\x02");
  ASSERT_NE(std::string::npos, central);
  for (size_t at : {size_t(22), central + 24}) bytes.replace(at, 4, std::string("\x0A\0\0\0", 4));
  lqrtest::WriteFile(archive, bytes);

  HMODULE m = LoadLibraryA("unzip32.dll");
  ASSERT_NE(nullptr, m);
  auto unzip = reinterpret_cast<Main>(reinterpret_cast<void*>(GetProcAddress(m, "UnZip")));
  ASSERT_NE(nullptr, unzip);
  std::string line = "-x \"" + OnDriveZ(archive) + "\" \"" + OnDriveZ(out) + "\\\"";
  char output[4096] = "";
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 1 << 20;
  auto previous = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  int code = unzip(nullptr, line.c_str(), output, sizeof output);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(0x8017, code) << output;
  EXPECT_FALSE(fs::exists(out / "zeros.bin"));
  for (auto& e : fs::recursive_directory_iterator(dir)) EXPECT_EQ(std::string::npos, e.path().string().find("~ar"));
}

// A sparse file in a tar (GNU's sparse formats, as `tar -S` writes them) comes out whole: its
// holes read as zeros, and on the disk they stay holes. ExtractMem gives the same bytes.
TEST(FamilyLibraries, SparseTarEntriesKeepTheirHoles) {
  lqrtest::ScratchPrefix prefix("lqr-families-calls");
  const fs::path dir = prefix.root();
  // Holes at the start, in the middle and at the end, each many blocks long.
  const uint64_t size = 24u << 20;
  const std::pair<uint64_t, std::string> pieces[] = {{1u << 20, std::string(5000, 'A')},
                                                     {9u << 20, std::string(70000, 'B')},
                                                     {17u << 20, std::string(100, 'C')}};
  std::string whole(size, '\0');
  {
    fs::create_directories(dir / "src");
    std::ofstream f(dir / "src" / "holes.bin", std::ios::binary);
    for (const auto& [at, bytes] : pieces) {
      f.seekp(std::streamoff(at));
      f.write(bytes.data(), std::streamsize(bytes.size()));
      whole.replace(at, bytes.size(), bytes);
    }
  }
  fs::resize_file(dir / "src" / "holes.bin", size);

  HMODULE m = LoadLibraryA("tar32.dll");
  ASSERT_NE(nullptr, m);
  auto tar = reinterpret_cast<Main>(reinterpret_cast<void*>(GetProcAddress(m, "Tar")));
  using ExtractMem = int(WINAPI*)(HWND, LPCSTR, LPBYTE, DWORD, int32_t*, LPWORD, LPDWORD);
  auto extract_mem = reinterpret_cast<ExtractMem>(reinterpret_cast<void*>(GetProcAddress(m, "TarExtractMem")));
  ASSERT_TRUE(tar && extract_mem);
  const struct {
    const char* file;
    std::vector<std::string> make;
  } cases[] = {
      {"gnu.tar", {"-S", "--format=gnu", "-cf"}},
      {"pax.tgz", {"-S", "--format=pax", "-czf"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path archive = dir / c.file, out = dir / (std::string(c.file) + "-out");
    std::vector<std::string> args = c.make;
    args.insert(args.end(), {archive.string(), "holes.bin"});
    lqrtest::RunOptions make("/usr/bin/tar", args);
    make.work_dir = dir / "src";
    ASSERT_EQ(0, lqrtest::Run(make).exit_code);

    std::string line = "x -f \"" + OnDriveZ(archive) + "\" -o \"" + OnDriveZ(out) + "\\\"";
    char output[4096] = "";
    ASSERT_EQ(0, tar(nullptr, line.c_str(), output, sizeof output)) << output;
    EXPECT_TRUE(lqrtest::ReadFile(out / "holes.bin") == whole) << "the extracted file differs";
    struct stat st {};
    ASSERT_EQ(0, stat((out / "holes.bin").c_str(), &st));
    EXPECT_LT(uint64_t(st.st_blocks) * 512, size / 4) << "the holes were written out";

    std::string buffer(size + 1, 'x');
    DWORD written = 0;
    std::string mem_line = "-f \"" + OnDriveZ(archive) + "\" \"holes.bin\"";
    EXPECT_EQ(0, extract_mem(nullptr, mem_line.c_str(), reinterpret_cast<LPBYTE>(buffer.data()), DWORD(buffer.size()),
                             nullptr, nullptr, &written));
    EXPECT_EQ(size, written);
    EXPECT_TRUE(buffer.compare(0, size, whole) == 0) << "ExtractMem's bytes differ";
  }
}

}  // namespace
