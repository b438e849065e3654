// LoadLibraryA: search order, name matching (ignoring case, ".dll" implied, ".so" appended),
// and the module functions on what it loaded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "process.h"
#include "scratch_prefix.h"
#include "windows.h"

namespace fs = std::filesystem;

namespace {

constexpr DWORD kJunk = 0xdeadbeef;

class Modules : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_c_ = fs::path(winapi::prefix_dir()) / "drive_c";
    for (const char* dir : {"cwd", "windows/system32"}) fs::create_directories(drive_c_ / dir);
    first_ = prefix_.dir() / "dllpath1";
    second_ = prefix_.dir() / "dllpath2";
    fs::create_directories(first_);
    fs::create_directories(second_);
    const char* saved = std::getenv("LQR_DLLPATH");
    saved_ = saved ? saved : "";
    had_saved_ = saved != nullptr;
    setenv("LQR_DLLPATH", (first_.string() + ":" + second_.string()).c_str(), 1);
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\cwd"));
  }
  void TearDown() override {
    if (had_saved_)
      setenv("LQR_DLLPATH", saved_.c_str(), 1);
    else
      unsetenv("LQR_DLLPATH");
  }
  static void place(int id, const fs::path& target) {
    fs::copy_file(fs::path(LQR_MODULE_FIXTURES) / ("fixture" + std::to_string(id) + ".so"), target,
                  fs::copy_options::overwrite_existing);
  }
  // Which build a name loads (0: none), released again afterwards.
  static int load_id(const char* name) {
    HMODULE module = LoadLibraryA(name);
    if (!module) return 0;
    auto id = reinterpret_cast<int (*)()>(reinterpret_cast<void*>(GetProcAddress(module, "lqr_fixture_id")));
    int result = id ? id() : -1;
    EXPECT_TRUE(FreeLibrary(module));
    return result;
  }

  ScratchPrefix prefix_;
  fs::path drive_c_, first_, second_;
  std::string saved_;
  bool had_saved_ = false;
};

TEST_F(Modules, SearchOrderAndNames) {
  // Each step puts a build in a folder earlier in the order: it wins from then on.
  struct Step {
    int id;
    fs::path where;
  };
  const Step steps[] = {
      {2, second_ / "LqrFix.dll.so"},
      {1, first_ / "lqrfix.DLL.so"},                           // LQR_DLLPATH in its own order
      {2, drive_c_ / "windows" / "system32" / "LQRFIX.DLL"},  // system32 before LQR_DLLPATH
      {1, drive_c_ / "cwd" / "lqrfix.dll"},                   // the current folder before system32
  };
  for (const auto& step : steps) {
    place(step.id, step.where);
    EXPECT_EQ(step.id, load_id("lqrfix.dll")) << step.where;
  }
  EXPECT_EQ(1, load_id("LQRFIX")) << "no extension means .dll";
  EXPECT_EQ(2, load_id("C:\\windows\\system32\\lqrfix.dll")) << "an explicit folder is the only place looked at";
  EXPECT_EQ(0, load_id("lqrfix.so")) << "only .so after the requested name";

  // A file that is not a loadable library is passed over.
  ScratchPrefix::write(drive_c_ / "cwd" / "broken.dll", "MZ not a library");
  SetLastError(kJunk);
  EXPECT_EQ(nullptr, LoadLibraryA("broken.dll"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_BAD_EXE_FORMAT), GetLastError());
  place(2, second_ / "broken.dll.so");
  EXPECT_EQ(2, load_id("broken.dll"));

  SetLastError(kJunk);
  EXPECT_EQ(nullptr, LoadLibraryA("absent.dll"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
}

TEST_F(Modules, LoadedModules) {
  place(1, drive_c_ / "cwd" / "Mod.dll");
  HMODULE module = LoadLibraryA("mod.dll");
  ASSERT_NE(nullptr, module);
  // Loaded by name, it is found by name, before any search.
  place(2, first_ / "mod.dll.so");
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  HMODULE again = LoadLibraryA("MOD.DLL");
  EXPECT_EQ(module, again);
  EXPECT_EQ(module, GetModuleHandleA("MOD"));

  char buffer[MAX_PATH];
  std::memset(buffer, 'x', sizeof(buffer));
  DWORD n = GetModuleFileNameA(module, buffer, sizeof(buffer));
  EXPECT_EQ("C:\\cwd\\Mod.dll", std::string(buffer, n));
  std::memset(buffer, 'x', sizeof(buffer));
  SetLastError(kJunk);
  EXPECT_EQ(5u, GetModuleFileNameA(module, buffer, 5));
  EXPECT_STREQ("C:\\c", buffer) << "truncated and terminated";
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  n = GetModuleFileNameA(nullptr, buffer, sizeof(buffer));
  std::string self(buffer, n);
  EXPECT_EQ(":\\", self.substr(1, 2)) << self;
  EXPECT_NE(std::string::npos, self.find("platform_tests")) << self;

  SetLastError(kJunk);
  EXPECT_EQ(nullptr, GetProcAddress(module, "no_such_function"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PROC_NOT_FOUND), GetLastError());
  EXPECT_EQ(nullptr, GetProcAddress(module, reinterpret_cast<LPCSTR>(1))) << "no ordinals";

  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_EQ(module, GetModuleHandleA("mod.dll")) << "still loaded once";
  EXPECT_TRUE(FreeLibrary(module));
  SetLastError(kJunk);
  EXPECT_EQ(nullptr, GetModuleHandleA("mod.dll"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
  SetLastError(kJunk);
  EXPECT_FALSE(FreeLibrary(module));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
  EXPECT_EQ(nullptr, GetProcAddress(module, "lqr_fixture_id"));
}

TEST_F(Modules, SystemLibrariesAreThisPersonality) {
  HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
  ASSERT_NE(nullptr, kernel);
  EXPECT_EQ(reinterpret_cast<void*>(&GetLastError), reinterpret_cast<void*>(GetProcAddress(kernel, "GetLastError")));
  HMODULE user = LoadLibraryA("user32");
  EXPECT_EQ(kernel, user);
  EXPECT_TRUE(FreeLibrary(user));
  EXPECT_EQ(kernel, GetModuleHandleA("kernel32"));
}

// The main module is named by the path the program was started by, as on Windows: a link in
// a start folder names the link (its folder is where the program looks for its files), not the
// file the link leads to.
TEST_F(Modules, MainModuleIsNamedAsStarted) {
  const fs::path probe = fs::path(LQR_MODULE_FIXTURES) / "module_name_probe";
  fs::create_directories(drive_c_ / "Start Here" / "sub");
  fs::create_symlink(probe, drive_c_ / "Start Here" / "probe");
  struct Row {
    const char* how;
    fs::path program;  // as given to execve
    fs::path work_dir;
    std::string expected;
  } rows[] = {
      {"link by absolute path", drive_c_ / "Start Here" / "probe", {}, "C:\\Start Here\\probe"},
      {"link relative to the folder started in", "./probe", drive_c_ / "Start Here", "C:\\Start Here\\probe"},
      {"link through ..", "../probe", drive_c_ / "Start Here" / "sub", "C:\\Start Here\\probe"},
      {"the program itself", probe, {}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.how);
    lqrtest::RunOptions options(row.program, {}, {{"WINEPREFIX", prefix_.dir().string()}});
    options.work_dir = row.work_dir;
    lqrtest::RunResult r = lqrtest::Run(options);
    ASSERT_EQ(0, r.exit_code) << r.err;
    std::string expected = row.expected;
    if (expected.empty()) {
      // Outside the prefix's drives: reached through Z:, ending in the program's own name.
      EXPECT_EQ("Z:\\", r.out.substr(0, 3)) << r.out;
      expected = r.out.substr(0, r.out.size() - 1);
      EXPECT_EQ("\\module_name_probe", expected.substr(expected.rfind('\\'))) << r.out;
    }
    EXPECT_EQ(expected + "\n", r.out);
  }
}

}  // namespace
