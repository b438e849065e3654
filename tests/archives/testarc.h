// Shared by the archive layer's tests: a fresh prefix per suite, the test library's journal and
// settings, and small drivers bound to the test libraries.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archiver.h"
#include "archiverdll.h"
#include "archivertypes.h"
#include "atomicfile.h"
#include "pathutils.h"
#include "test_prefix.h"

namespace testarc {

// Which library a test driver binds, and the type it stands for in the tests.
struct ArcLib {
  // Each Lib names the library file, the kind text passed to the binding, and the archive type
  // that the driver is registered for and that ContentTest reports on success.
  static constexpr const char* Dll = "TESTARC.DLL";
  static constexpr const char* Kind = "TEST archive";
  static constexpr TArchiverType Type = atCab;
};
struct MinLib {
  static constexpr const char* Dll = "TESTMIN.DLL";
  static constexpr const char* Kind = "TESTMIN archive";
  static constexpr TArchiverType Type = atArj;
};
struct NoLib {
  static constexpr const char* Dll = "NOSUCH32.DLL";
  static constexpr const char* Kind = "NOSUCH archive";
  static constexpr TArchiverType Type = atRar;
};

// A driver in the manner of the real ones: one binding per class, a command line per request.
template <class Lib>
class TTestDriver : public TArchiver {
 public:
  // There is one binding per instantiation, shared by every driver of that Lib. LoadDll creates it
  // on first need and FreeDll deletes it.
  static inline TArchiverDll* Dll = nullptr;
  // This class record is registered in place of the real driver's for Lib::Type.
  static const TArchiverClass Class;

  TTestDriver() : TArchiver(Class) {}

  // If loading throws, the half-made binding is deleted and the exception passed on. Dll stays
  // null, so the next call tries again.
  static void LoadDll() {
    if (Dll) return;
    auto* dll = new TArchiverDll(Lib::Kind, Lib::Dll, "Tarc");
    try {
      dll->LoadDll();
    } catch (...) {
      delete dll;
      throw;
    }
    Dll = dll;
  }
  // Deleting a null pointer does nothing, so FreeDll is harmless when nothing was loaded.
  static void FreeDll() {
    delete Dll;
    Dll = nullptr;
  }

  int UnpackFiles(HWND hwnd, const std::string& archive, TArchiverOptions& options, const std::string& base,
                  const TFileArray& files, bool useResFile, std::string& output) override {
    // The three operations differ only in the verb that starts the command line.
    return Command("x", hwnd, archive, options, base, files, useResFile, output);
  }
  int PackFiles(HWND hwnd, const std::string& archive, TArchiverOptions& options, const std::string& base,
                const TFileArray& files, bool useResFile, std::string& output) override {
    return Command("a", hwnd, archive, options, base, files, useResFile, output);
  }
  int RemoveItems(HWND hwnd, const std::string& archive, TArchiverOptions& options, const std::string& base,
                  const TFileArray& files, bool useResFile, std::string& output) override {
    return Command("d", hwnd, archive, options, base, files, useResFile, output);
  }
  HARC FindOpen(HWND hwnd, const std::string& archive, DWORD mode) override {
    // Every entry loads the library first, so any method works on a freshly made driver.
    LoadDll();
    return Dll->OpenArchive(hwnd, archive, mode);
  }
  int FindFirst(HARC harc, TIndivisualInfo& info, const std::string& wildName) override {
    LoadDll();
    return Dll->FindFirst(harc, wildName, info);
  }
  int FindNext(HARC harc, TIndivisualInfo& info) override {
    LoadDll();
    return Dll->FindNext(harc, info);
  }
  int FindClose(HARC harc) override {
    LoadDll();
    return Dll->CloseArchive(harc);
  }
  int CheckArchive(const std::string& archive, int mode, int extraMode) override {
    LoadDll();
    // The two modes reach the library summed into one argument.
    return Dll->CheckArchive(archive, mode + extraMode);
  }
  bool SetOwnerWindowEx(HWND hwnd, LPARCHIVERPROC proc) override {
    // The owner is recorded before the library is loaded, so it is kept even if loading throws.
    OwnerWindow = hwnd;
    LoadDll();
    return Dll->SetOwnerWindowEx(hwnd, proc) != 0;
  }
  bool KillOwnerWindowEx(HWND hwnd) override {
    LoadDll();
    bool result = Dll->KillOwnerWindowEx(hwnd) != 0;
    // The owner is cleared only after the library call returns, whatever that call answered.
    OwnerWindow = nullptr;
    return result;
  }

  // The content test of this family: the library opens the file (it looks for "TARC").
  static TArchiverType ContentTest(const std::string& fileName) {
    // The handle is closed whether or not the open succeeded. A non-null handle alone decides the
    // type, and atNone is the answer otherwise.
    LoadDll();
    HARC h = Dll->OpenArchive(nullptr, ExpandFileName(fileName), 0x00800002);
    Dll->CloseArchive(h);
    return h ? Lib::Type : atNone;
  }

 private:
  int Command(const char* verb, HWND hwnd, const std::string& archive, TArchiverOptions& options,
              const std::string& base, const TFileArray& files, bool useResFile, std::string& output) {
    // The line is the verb followed by c, w, the user options verbatim, the archive and base, and
    // then the file list. It is kept in CommandLine for tests to inspect. The whole output string
    // is offered to the library as its buffer.
    TCmdOpt cmd;
    cmd.AddIntOpt("c", options.c);
    cmd.AddStrOpt("w", options.w);
    cmd.Add(options.UserOptions);
    AddFileSpec1(cmd, archive, base);
    AddFileSpec2(cmd, options, useResFile, files);
    CommandLine = verb + cmd.Text();
    LoadDll();
    return Dll->ArchiverProc(hwnd, CommandLine, output.data(), static_cast<DWORD>(output.size()));
  }
};

template <class Lib>
const TArchiverClass TTestDriver<Lib>::Class = ArchiverClassOf<TTestDriver<Lib>>("TTestDriver");

using TTestArc = TTestDriver<ArcLib>;
using TTestMin = TTestDriver<MinLib>;
using TNoLib = TTestDriver<NoLib>;

// These are the suffixes of the TARC_ variables the test library reads. Each must match a name
// used in testarc_dll.cpp, or SetUp would leave a previous test's answer in place.
inline const char* const SettingNames[] = {"PROGRESS", "STATE",    "OUTPUT",   "OUTPUTFILL", "RESULT",
                                           "OPEN",     "ENTRIES",  "FINDEND",  "FINDFIRST",  "DOSDATE",
                                           "DOSTIME",  "UNTERMINATED", "CHECK", "SETOWNER",   "WRITETIME",
                                           "SIZE64",   "ARCHIVETYPE"};

// Every test starts with the test libraries' default answers, an empty journal, no library
// loaded, and the test drivers standing for atCab, atArj and atRar.
class ArchivesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One scratch prefix serves the whole suite. The journal path points below it, so every test
    // library, whatever its tag, appends to the same file.
    Prefix() = std::make_unique<lqrtest::ScratchPrefix>("lqr-arch");
    setenv("LQR_UI", "null", 1);
    setenv("TARC_JOURNAL", (Root() / "journal.txt").c_str(), 1);
  }

  static void TearDownTestSuite() {
    // The journal variable is dropped before the prefix holding the file goes away.
    unsetenv("TARC_JOURNAL");
    Prefix().reset();
  }

  void SetUp() override {
    for (const char* name : SettingNames) unsetenv((std::string("TARC_") + name).c_str());
    // The classes registered before are kept, so TearDown can reinstall them after the test
    // drivers have stood in for atCab, atArj and atRar.
    SavedArc = RegisterArchiverClass(atCab, &TTestArc::Class);
    SavedMin = RegisterArchiverClass(atArj, &TTestMin::Class);
    SavedNoLib = RegisterArchiverClass(atRar, &TNoLib::Class);
    ClearJournal();
  }

  void TearDown() override {
    // Registration is restored before the bindings are freed. Freeing them makes the next test
    // start with no library loaded.
    RegisterArchiverClass(atCab, SavedArc);
    RegisterArchiverClass(atArj, SavedMin);
    RegisterArchiverClass(atRar, SavedNoLib);
    TTestArc::FreeDll();
    TTestMin::FreeDll();
    TNoLib::FreeDll();
  }

  static void Set(const std::string& name, const std::string& value) {
    // The library reads its variables at every call, so a change applies at once, even to a
    // library already loaded.
    setenv(("TARC_" + name).c_str(), value.c_str(), 1);
  }

  // Constructing and destroying a truncating stream empties the file.
  static void ClearJournal() { std::ofstream(Root() / "journal.txt", std::ios::trunc); }

  // The calls the test libraries received since the last ClearJournal.
  static std::vector<std::string> Journal() {
    // Each line is one call as written by the library's Journal function, with any tag first.
    std::vector<std::string> lines;
    std::ifstream in(Root() / "journal.txt");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  static int Count(const std::vector<std::string>& lines, const std::string& prefix) {
    // Counts lines starting with prefix; for example, Count(Journal(), "FindNext") gives the
    // number of FindNext calls.
    int n = 0;
    for (const std::string& line : lines)
      if (line.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
  }

  // A fresh folder below c:\arch for one test.
  static std::string MakeFolder(const std::string& leaf) {
    // An existing folder is not emptied; ForceDirectories must only report success.
    std::string folder = "c:\\arch\\" + leaf;
    EXPECT_TRUE(ForceDirectories(folder)) << folder;
    return folder;
  }

  static void WriteText(const std::string& fileName, const std::string& text) { WriteFileAtomically(fileName, text); }

  static const std::filesystem::path& Root() { return Prefix()->root(); }
  static std::unique_ptr<lqrtest::ScratchPrefix>& Prefix() {
    // A function-local static keeps the prefix alive across the suite's tests. It is created in
    // SetUpTestSuite and reset in TearDownTestSuite.
    static std::unique_ptr<lqrtest::ScratchPrefix> prefix;
    return prefix;
  }

 private:
  const TArchiverClass* SavedArc = nullptr;
  const TArchiverClass* SavedMin = nullptr;
  const TArchiverClass* SavedNoLib = nullptr;
};

}  // namespace testarc
