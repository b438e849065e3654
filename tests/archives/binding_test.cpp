// Library binding, records and errors against the test libraries.
#include <climits>
#include <cstring>

#include "testarc.h"

namespace testarc {
namespace {

// Gives each test ArchivesTest's setup and teardown with nothing added.
class Binding : public ArchivesTest {};

// The buffer starts zeroed, so a failed lookup returns an empty string; the test below checks for
// that with ASSERT_FALSE.
std::string ModulePath(HMODULE module) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(module, path, sizeof path);
  return path;
}

// Codes up to and including 32768 come back unchanged, negative ones included, and codes from
// 32769 up raise EArchiver. The 32768/32769 rows pin the boundary.
TEST(ArchiverCheck, PassesNonErrorsAndRaisesLibraryErrors) {
  struct Row {
    int code;
    bool raises;
  } rows[] = {{INT_MIN, false}, {-1, false}, {0, false}, {1, false}, {32768, false}, {32769, true}, {0x800A, true},
              {INT_MAX, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    if (!row.raises) {
      EXPECT_EQ(ArchiverCheck(row.code), row.code);
      continue;
    }
    try {
      ArchiverCheck(row.code);
      // Reached only when a raising code returned normally.
      ADD_FAILURE() << "no exception";
    } catch (const EArchiver& e) {
      EXPECT_EQ(e.ErrorCode, row.code);
      // The text is built from the decimal code, so 32769 gives "ArchiverError 32769 occured."
      // exactly as spelled here.
      EXPECT_EQ(e.Message(), "ArchiverError " + std::to_string(row.code) + " occured.");
    }
  }
}

TEST(ArchiverErrors, MessagesAreTheFixedTexts) {
  // "YZ1 形式書庫 を扱うには YZ1.DLL が 必要です。"
  EXPECT_EQ(ENoArchiverDLL("YZ1 \x8C`\x8E\xAE\x8F\x91\x8C\xC9", "YZ1.DLL").Message(),
            "YZ1 \x8C`\x8E\xAE\x8F\x91\x8C\xC9 \x82\xF0\x88\xB5\x82\xA4\x82\xC9\x82\xCD YZ1.DLL \x82\xAA "
            "\x95K\x97v\x82\xC5\x82\xB7\x81" "B");
  // "C:\x\a.dll に Yz1OpenArchive のエントリが見つかりません。"
  EXPECT_EQ(EEntryNotFound("C:\\x\\a.dll", "Yz1OpenArchive").Message(),
            "C:\\x\\a.dll \x82\xC9 Yz1OpenArchive \x82\xCC\x83G\x83\x93\x83g\x83\x8A\x82\xAA\x8C\xA9\x82\xC2\x82\xA9"
            "\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B");
  // "tar/tgz 書庫からの自己解凍書庫の作成には 'kmtarsef.exe' ファイルが必要です。"
  EXPECT_EQ(ESfxNoRequiredFile("tar/tgz", "", "kmtarsef.exe").Message(),
            "tar/tgz \x8F\x91\x8C\xC9\x82\xA9\x82\xE7\x82\xCC\x8E\xA9\x8C\xC8\x89\xF0\x93\x80\x8F\x91\x8C\xC9\x82\xCC"
            "\x8D\xEC\x90\xAC\x82\xC9\x82\xCD 'kmtarsef.exe' \x83t\x83@\x83" "C\x83\x8B\x82\xAA\x95K\x97v\x82\xC5"
            "\x82\xB7\x81" "B");
  // Errors built from these constructors carry code 0, unlike those raised by ArchiverCheck, which
  // carry the library's code.
  EXPECT_EQ(ENoArchiverDLL("a", "b").ErrorCode, 0);
}

// A missing library fails on every attempt, not only the first. Module stays null, so no failed
// load is kept between attempts.
TEST_F(Binding, MissingLibraryRaisesEveryTimeAndCreatesNoDriver) {
  TArchiverDll dll("NOSUCH archive", "NOSUCH32.DLL", "Tarc");
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      dll.LoadDll();
      ADD_FAILURE() << "loaded";
    } catch (const ENoArchiverDLL& e) {
      EXPECT_EQ(e.Message(), "NOSUCH archive \x82\xF0\x88\xB5\x82\xA4\x82\xC9\x82\xCD NOSUCH32.DLL \x82\xAA "
                             "\x95K\x97v\x82\xC5\x82\xB7\x81" "B");
    }
    EXPECT_EQ(dll.Module(), nullptr);
  }
  // Constructing a driver whose class binds the missing library throws, and the class-wide Dll
  // pointer is left null.
  EXPECT_THROW(TNoLib driver, ENoArchiverDLL);
  EXPECT_EQ(TNoLib::Dll, nullptr);
}

// TESTMIN has no TarcGetArchiveType entry. The message holds the loaded module's full path, so the
// library was loaded before the lookup failed. A second attempt fails the same way, so an
// unresolved slot is never taken as resolved.
TEST_F(Binding, MissingEntryPointNamesLibraryAndEntryAndStaysUnresolved) {
  TArchiverDll dll("TESTMIN archive", "TESTMIN.DLL", "Tarc");
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      dll.GetArchiveType("x");
      ADD_FAILURE() << "resolved";
    } catch (const EEntryNotFound& e) {
      // The path comes from the module handle after the failure, so the message names the full
      // file rather than the bare name given to the constructor.
      std::string path = ModulePath(dll.Module());
      ASSERT_FALSE(path.empty());
      EXPECT_EQ(e.Message(), path + " \x82\xC9 TarcGetArchiveType \x82\xCC\x83G\x83\x93\x83g\x83\x8A\x82\xAA\x8C\xA9"
                                    "\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B");
    }
  }
  // The library never received the call.
  EXPECT_EQ(Count(Journal(), "GetArchiveType"), 0);
  // GetProcAddr itself: false without the raise flag, true once the slot holds something.
  FARPROC slot = nullptr;
  // Without the raise flag a missing entry only returns false and leaves the slot null.
  EXPECT_FALSE(GetProcAddr(slot, dll.Module(), "TarcGetArchiveType", false));
  EXPECT_EQ(slot, nullptr);
  EXPECT_TRUE(GetProcAddr(slot, dll.Module(), "TarcOpenArchive", false));
  ASSERT_NE(slot, nullptr);
  // A slot that already holds an address returns true at once, even with a null module and the
  // raise flag set.
  EXPECT_TRUE(GetProcAddr(slot, nullptr, "nothing at all", true));
}

// FindNext and KillOwnerWindowEx do not load the library themselves, so on an unloaded binding
// their entries cannot be found. No load appears in the journal.
TEST_F(Binding, OperationThatDoesNotLoadFailsOnAnUnloadedLibrary) {
  TArchiverDll dll("TEST archive", "TESTARC.DLL", "Tarc");
  TIndivisualInfo info{};
  EXPECT_THROW(dll.FindNext(nullptr, info), EEntryNotFound);
  EXPECT_THROW(dll.KillOwnerWindowEx(nullptr), EEntryNotFound);
  EXPECT_EQ(dll.Module(), nullptr);
  EXPECT_EQ(Count(Journal(), "load"), 0);
  // The optional getters simply report that they filled nothing.
  FILETIME ft{};
  // The optional getter answers false instead of raising when nothing is loaded.
  EXPECT_FALSE(dll.GetWriteTimeEx(nullptr, ft));
}

// Two drivers of one class share a single binding, and one ReleaseDLL for the class frees it and
// clears the class pointer.
TEST_F(Binding, OneLibraryLoadPerClassSharedByItsDrivers) {
  {
    TTestArc first;
    TArchiverDll* binding = TTestArc::Dll;
    ASSERT_NE(binding, nullptr);
    TTestArc second;
    EXPECT_EQ(TTestArc::Dll, binding);
    // Released while both drivers still exist. The journal then shows one load and one unload for
    // two constructions.
    TArchiver::ReleaseDLL(TTestArc::Class);
  }
  EXPECT_EQ(TTestArc::Dll, nullptr);
  // One load, and one release was enough to unload: the library was loaded only once.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"load", "unload"}));
}

// Write time and 64-bit original size come from the getters when the library has them (TESTARC),
// otherwise from the DOS stamp and the record's size (1000). Access and create times always come
// from the stamp, and the compressed size always comes from the record.
TEST_F(Binding, FindFillsExtendedFieldsFromGettersOrTheDosStamp) {
  Set("DOSDATE", "0x5A8C");  // 2025-04-12
  Set("DOSTIME", "0x6000");  // 12:00:00
  Set("ENTRIES", "2");
  FILETIME dos{};
  // Reference time for the stamp-derived fields, produced by the Windows conversion itself.
  ASSERT_TRUE(DosDateTimeToFileTime(0x5A8C, 0x6000, &dos));

  struct Row {
    const char* dll;
    bool getters;
  } rows[] = {{"TESTMIN.DLL", false}, {"TESTARC.DLL", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dll);
    if (row.getters) {
      // Set only when the getter row comes up; rows run in table order, so the TESTMIN row runs
      // before these exist.
      Set("WRITETIME", "0x01DB000012345678");
      Set("SIZE64", "0x123456789");
    }
    TArchiverDll dll("k", row.dll, "Tarc");
    // Loads the library through the binding, since FindFirst does not load it; the returned handle
    // is not needed, and the finds pass handle 1.
    HARC h = dll.OpenArchive(nullptr, "c:\\any.tarc", 0);
    (void)h;
    TIndivisualInfo info;
    std::memset(&info, 0xEE, sizeof info);  // proves what was written
    ASSERT_EQ(dll.FindFirst(reinterpret_cast<HARC>(1), "*", info), 0);
    EXPECT_STREQ(info.FileName, "entry0.txt");
    // Packed fields are compared through aligned copies.
    const FILETIME write = info.WriteTime, access = info.AccessTime, create = info.CreateTime;
    const int64_t original = info.OriginalSize64, compressed = info.CompressedSize64;
    if (row.getters) {
      EXPECT_EQ(write.dwHighDateTime, 0x01DB0000u);
      EXPECT_EQ(write.dwLowDateTime, 0x12345678u);
      EXPECT_EQ(original, 0x123456789);
    } else {
      EXPECT_EQ(write.dwLowDateTime, dos.dwLowDateTime);
      EXPECT_EQ(write.dwHighDateTime, dos.dwHighDateTime);
      EXPECT_EQ(original, 1000);
    }
    EXPECT_EQ(access.dwLowDateTime, dos.dwLowDateTime);
    EXPECT_EQ(create.dwHighDateTime, dos.dwHighDateTime);
    EXPECT_EQ(compressed, 500);

    std::memset(&info, 0xEE, sizeof info);
    ASSERT_EQ(dll.FindNext(reinterpret_cast<HARC>(1), info), 0);
    EXPECT_STREQ(info.FileName, "entry1.txt");
    const int64_t next = info.CompressedSize64;
    EXPECT_EQ(next, 501);
    // The end of the listing leaves the record to the library: nothing is filled.
    std::memset(&info, 0xEE, sizeof info);
    // The end of the listing returns -1 and leaves the 0xEE fill in place.
    EXPECT_EQ(dll.FindNext(reinterpret_cast<HARC>(1), info), -1);
    const int64_t untouched = info.CompressedSize64;
    // Every byte of the field still holds 0xEE.
    EXPECT_EQ(untouched, static_cast<int64_t>(0xEEEEEEEEEEEEEEEEull));
  }
}

// Texts the library leaves unterminated stop inside their own fields instead of running into the
// next: 512 characters for FileName and 7 each for Attribute and Mode.
TEST_F(Binding, UnterminatedTextsInARecordAreCutInsideTheirFields) {
  Set("UNTERMINATED", "1");
  TArchiverDll dll("k", "TESTARC.DLL", "Tarc");
  TIndivisualInfo info;
  std::memset(&info, 0xEE, sizeof info);
  ASSERT_EQ(dll.FindFirst(reinterpret_cast<HARC>(1), "*", info), 0);
  EXPECT_EQ(std::strlen(info.FileName), 512u);
  EXPECT_EQ(std::strlen(info.Attribute), 7u);
  EXPECT_EQ(std::strlen(info.Mode), 7u);
  EXPECT_EQ(FieldText(info.FileName), std::string(512, 'N'));
}

// Size 0 hands the library a null pointer (journal "out=null"), so the buffer keeps "junk!!!".
// Size 8 lets it write "hello". The single "load" comes from the first call.
TEST_F(Binding, OutputBufferIsNullForSizeZero) {
  Set("OUTPUT", "hello");
  TArchiverDll dll("k", "TESTARC.DLL", "Tarc");
  char buffer[8] = "junk!!!";
  EXPECT_EQ(dll.ArchiverProc(nullptr, "x a", buffer, 0), 0);
  EXPECT_STREQ(buffer, "junk!!!");
  EXPECT_EQ(dll.ArchiverProc(nullptr, "x b", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "hello");
  EXPECT_EQ(Journal(), (std::vector<std::string>{"load", "Tarc x a out=null", "Tarc x b out=8"}));
}

// Class-level operations of a class that provides none, and the base class's answers.
class TBare : public TArchiver {
 public:
  // Binds the base class, whose load is abstract, so construction raises (see the test below).
  TBare() : TArchiver(TArchiver::Class) {}
  // Only UnpackFiles is overridden; every other operation falls to the base class.
  int UnpackFiles(HWND, const std::string&, TArchiverOptions&, const std::string&, const TFileArray&, bool,
                  std::string&) override {
    return 0;
  }
};

// Binds TTestArc's class, so construction loads a real library, while every operation but
// UnpackFiles keeps the base answers.
class TPlain : public TArchiver {
 public:
  TPlain() : TArchiver(TTestArc::Class) {}
  int UnpackFiles(HWND, const std::string&, TArchiverOptions&, const std::string&, const TFileArray&, bool,
                  std::string&) override {
    return 0;
  }
};

TEST_F(Binding, BaseClassAnswersAndRefusals) {
  try {
    TBare bare;
    ADD_FAILURE() << "created";
  } catch (const EArchiver& e) {
    EXPECT_EQ(e.Message(), "Abstract method 'TArchiver.LoadDLL' was called");
  }
  try {
    TArchiver::ReleaseDLL(TArchiver::Class);
    ADD_FAILURE() << "released";
  } catch (const EArchiver& e) {
    EXPECT_EQ(e.Message(), "Abstract method 'TArchiver.FreeDLL' was called");
  }

  TPlain driver;
  TArchiverOptions options;
  std::string output;
  TIndivisualInfo info{};
  // Base listing answers: no handle, -1 for both finds, 0 for close.
  EXPECT_EQ(driver.FindOpen(nullptr, "a", 0), nullptr);
  EXPECT_EQ(driver.FindFirst(nullptr, info, "*"), -1);
  EXPECT_EQ(driver.FindNext(nullptr, info), -1);
  EXPECT_EQ(driver.FindClose(nullptr), 0);
  HWND window = reinterpret_cast<HWND>(0x1234);
  // The base stores the window and reports false. KillOwnerWindowEx clears it again, also
  // reporting false, and callbacks stay enabled.
  EXPECT_FALSE(driver.SetOwnerWindowEx(window, nullptr));
  EXPECT_EQ(driver.OwnerWindow, window);
  EXPECT_TRUE(driver.CallBackEnabled());
  EXPECT_FALSE(driver.KillOwnerWindowEx(window));
  EXPECT_EQ(driver.OwnerWindow, nullptr);

  struct Row {
    const char* operation;
    std::function<void()> call;
    const char* message;
  } rows[] = {
      {"PackFiles", [&] { driver.PackFiles(nullptr, "a", options, "", {}, false, output); },
       "\x82\xB1\x82\xCC\x8C`\x8E\xAE\x82\xC5\x82\xCD\x8F\x91\x8C\xC9\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x8D\xEC\x90\xAC"
       "\x82\xF0\x83T\x83|\x81[\x83g\x82\xB5\x82\xC4\x82\xA8\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B"},
      {"RemoveItems", [&] { driver.RemoveItems(nullptr, "a", options, "", {}, false, output); },
       "\x82\xB1\x82\xCC\x8C`\x8E\xAE\x82\xCC\x8F\x91\x8C\xC9\x82\xC5\x82\xCD\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x8D\xED"
       "\x8F\x9C\x82\xF0\x83T\x83|\x81[\x83g\x82\xB5\x82\xC4\x82\xA8\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B"},
      {"UpdateArchive", [&] { driver.UpdateArchive(nullptr, "a", options, "", {}, false, output); },
       "\x82\xB1\x82\xCC\x8C`\x8E\xAE\x82\xCC\x8F\x91\x8C\xC9\x82\xC5\x82\xCD\x8F\x91\x8C\xC9\x82\xCC\x8DX\x90V\x82\xF0"
       "\x83T\x83|\x81[\x83g\x82\xB5\x82\xC4\x82\xA8\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B"},
      {"MakeSfx", [&] { driver.MakeSfx(nullptr, "a", options, "", output); },
       "\x82\xB1\x82\xCC\x8C`\x8E\xAE\x82\xC5\x82\xCD\x8E\xA9\x8C\xC8\x89\xF0\x93\x80\x8F\x91\x8C\xC9\x82\xCC\x8D\xEC"
       "\x90\xAC\x82\xF0\x83T\x83|\x81[\x83g\x82\xB5\x82\xC4\x82\xA8\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B"},
      {"UnpackToMem", [&] { driver.UnpackToMem(nullptr, "a", options, "e", nullptr, 0, nullptr); },
       "\x82\xB1\x82\xCC\x8C`\x8E\xAE\x82\xC5\x82\xCD\x83\x81\x83\x82\x83\x8A\x82\xD6\x82\xCC\x93W\x8AJ\x82\xF0\x83T"
       "\x83|\x81[\x83g\x82\xB5\x82\xC4\x82\xA8\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B"},
      {"CheckArchive", [&] { driver.CheckArchive("a", 0, 0); },
       "\x82\xB1\x82\xCC\x8C`\x8E\xAE\x82\xC5\x82\xCD\x8F\x91\x8C\xC9\x83`\x83" "F\x83" "b\x83N\x8B@\x94\\\x82\xF0\x83T"
       "\x83|\x81[\x83g\x82\xB5\x82\xC4\x82\xA8\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B"},
  };
  // Each operation the driver lacks raises EArchiver with that operation's own text.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.operation);
    try {
      row.call();
      ADD_FAILURE() << "no exception";
    } catch (const EArchiver& e) {
      EXPECT_EQ(e.Message(), row.message);
    }
  }
  // None of the refused operations reached the library.
  EXPECT_EQ(Count(Journal(), "Tarc"), 0);
}

// A function-local static, so FreeNamed can append to it whenever it runs; it is shared by every
// test in this file.
std::vector<std::string>& Released() {
  static std::vector<std::string> released;
  return released;
}
// Load hook that does nothing, so joining a class loads no library.
void NoLoad() {}
// Declared ahead of the table so the table can take its addresses; defined after it, because it
// reads the table's names.
template <int N>
void FreeNamed();
// Four classes listed in an order that differs from the order they are released in.
const TArchiverClass ReleaseClasses[] = {
    {"TYZ1", nullptr, &NoLoad, &FreeNamed<0>},
    {"TOther", nullptr, &NoLoad, &FreeNamed<1>},
    {"TZip32", nullptr, &NoLoad, &FreeNamed<2>},
    {"TLha32", nullptr, &NoLoad, &FreeNamed<3>},
};
template <int N>
void FreeNamed() {
  Released().push_back(ReleaseClasses[N].ClassName);
}

// For these four, release runs TLha32, TZip32, TYZ1, then TOther, whatever the join order.
TEST(ReleaseArchiverDLL, FreesJoinedClassesInTheFixedFamilyOrder) {
  for (const TArchiverClass& cls : ReleaseClasses) JoinReleaseArchiverDLL(cls);
  // The duplicate join still yields a single free for TYZ1.
  JoinReleaseArchiverDLL(ReleaseClasses[0]);  // joining twice changes nothing
  // Anything recorded before the release is dropped, so only this release's frees are compared.
  Released().clear();
  ReleaseArchiverDLL();
  EXPECT_EQ(Released(), (std::vector<std::string>{"TLha32", "TZip32", "TYZ1", "TOther"}));
  // Once every class has left, a release frees nothing.
  for (const TArchiverClass& cls : ReleaseClasses) LeaveReleaseArchiverDLL(cls);
  Released().clear();
  ReleaseArchiverDLL();
  EXPECT_TRUE(Released().empty());
}

}  // namespace
}  // namespace testarc
