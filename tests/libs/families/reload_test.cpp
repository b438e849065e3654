// A family library as a program meets it through LoadLibraryA: unloaded and loaded again in one
// process (the archive component frees a driver's library when its type changes), it still works.
// cab32 registers GObject types, and so does libgcab under it: a type cannot be registered twice
// in a process, so a second load of an unloaded copy would fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "file_util.h"
#include "test_prefix.h"
#include "windows.h"

namespace {

namespace fs = std::filesystem;
using lqrtest::OnDriveZ;

TEST(FamilyLibraryReload, CabinetLibraryPacksAgainAfterItWasUnloaded) {
  lqrtest::ScratchPrefix prefix("cab-reload");
  fs::path src = prefix.root() / "src";
  lqrtest::WriteFile(src / "a.txt", "first\n");
  lqrtest::WriteFile(src / "b.txt", "second\n");
  typedef int(WINAPI * Command)(HWND, LPCSTR, LPSTR, DWORD);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    HMODULE m = LoadLibraryA("CAB32.DLL");
    ASSERT_NE(nullptr, m);
    auto cab = reinterpret_cast<Command>(reinterpret_cast<void*>(GetProcAddress(m, "Cab")));
    ASSERT_NE(nullptr, cab);
    fs::path archive = prefix.root() / ("r" + std::to_string(round) + ".cab");
    std::string line = "-a \"" + OnDriveZ(archive) + "\" \"" + OnDriveZ(src) + "\\\" *.txt";
    char output[1024] = {};
    EXPECT_EQ(0, cab(nullptr, line.c_str(), output, sizeof output)) << output;
    EXPECT_TRUE(fs::exists(archive));
    EXPECT_TRUE(FreeLibrary(m));
  }
}

}  // namespace
