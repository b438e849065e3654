// TArchiveFile against the test library: type selection, stored settings, the operation
// pattern, progress through the hidden window, the pack filter and listing.
#include "archivefile.h"

#include "testarc.h"

namespace testarc {
namespace {

// "書庫の形式を特定できませんでした。"
const char* const UnknownType =
    "\x8F\x91\x8C\xC9\x82\xCC\x8C`\x8E\xAE\x82\xF0\x93\xC1\x92\xE8\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82\xC5"
    "\x82\xB5\x82\xBD\x81" "B";
// "書庫の形式を判別できません。"
const char* const NoDriver =
    "\x8F\x91\x8C\xC9\x82\xCC\x8C`\x8E\xAE\x82\xF0\x94\xBB\x95\xCA\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81" "B";

class Component : public ArchivesTest {
 protected:
  void SetUp() override {
    ArchivesTest::SetUp();
    // More types stand for the test drivers here; the content test of the CAB family is the
    // test library's.
    SavedTgz = RegisterArchiverClass(atTgz, &TTestArc::Class);
    SavedYz1 = RegisterArchiverClass(atYz1, &TTestMin::Class);
    SavedGCA = RegisterArchiverClass(atGCA, nullptr);
    RegisterContentTest(atCab, &TTestArc::ContentTest);
    Folder = MakeFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    Archive = Folder + "\\pack.cab";
    WriteText(Archive, "TARC archive");
  }
  void TearDown() override {
    RegisterContentTest(atCab, nullptr);
    RegisterArchiverClass(atTgz, SavedTgz);
    RegisterArchiverClass(atYz1, SavedYz1);
    RegisterArchiverClass(atGCA, SavedGCA);
    ArchivesTest::TearDown();
  }

  static std::string MessageOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const Exception& e) {
      return e.Message();
    }
    return "(no exception)";
  }

  std::string Folder, Archive;

 private:
  const TArchiverClass *SavedTgz = nullptr, *SavedYz1 = nullptr, *SavedGCA = nullptr;
};

TEST_F(Component, InitialState) {
  TArchiveFile arc(nullptr);
  EXPECT_EQ(arc.ArchiverType(), atAutoDetect);
  EXPECT_EQ(arc.Driver(), nullptr);
  EXPECT_EQ(arc.FileName(), NotGiven);
  EXPECT_EQ(arc.OutputSize(), 0);
  EXPECT_EQ(arc.FindHandle(), nullptr);
  EXPECT_EQ(arc.WindowHandle(), nullptr);
  EXPECT_EQ(arc.Options().c, -1);
}

TEST_F(Component, FileNameSelectsTheTypeByExtensionOrContent) {
  std::string exe = Folder + "\\setup.exe";
  WriteText(exe, "TARC self-extracting");
  std::string notArchive = Folder + "\\plain.exe";
  WriteText(notArchive, "MZ");
  struct Row {
    std::string name;
    TArchiverType type;
    bool sameDriver;
  } rows[] = {
      {"a.cab", atCab, false},  {"b.tgz", atTgz, false},       {"C.YZ1", atYz1, false},
      {"d.txt", atYz1, true},   {exe, atCab, false},           {notArchive, atCab, true},
      {"e.arj", atArj, false},
  };
  TArchiveFile arc(nullptr);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TArchiver* before = arc.Driver();
    arc.SetFileName(row.name);
    EXPECT_EQ(arc.FileName(), row.name);
    EXPECT_EQ(arc.ArchiverType(), row.type);
    ASSERT_NE(arc.Driver(), nullptr);
    EXPECT_EQ(arc.Driver() == before, row.sameDriver);
  }
}

TEST_F(Component, TypesWithoutDriversDesignTimeAndFailingLibraries) {
  TArchiveFile arc(nullptr);
  arc.SetArchiverType(atCab);
  TArchiver* driver = arc.Driver();
  ASSERT_NE(dynamic_cast<TTestArc*>(driver), nullptr);

  EXPECT_EQ(MessageOf([&] { arc.SetArchiverType(atGCA); }), UnknownType);
  EXPECT_EQ(MessageOf([&] { arc.SetArchiverType(atBel); }), UnknownType);
  EXPECT_THROW(arc.SetArchiverType(atRar), ENoArchiverDLL);  // its library is missing
  EXPECT_EQ(arc.ArchiverType(), atCab);
  EXPECT_EQ(arc.Driver(), driver);

  arc.SetArchiverType(atNone);
  EXPECT_EQ(arc.ArchiverType(), atCab);
  arc.SetArchiverType(atAutoDetect);
  EXPECT_EQ(arc.ArchiverType(), atAutoDetect);
  EXPECT_EQ(arc.Driver(), driver);

  // While the owner's form is read a type without a driver is kept as stored.
  arc.ReadSettings({std::nullopt, atGCA, std::nullopt});
  EXPECT_EQ(arc.ArchiverType(), atGCA);
  EXPECT_EQ(arc.Driver(), driver);

  // At design time only the value is kept: no driver, no library.
  TTestMin::FreeDll();
  ClearJournal();
  TArchiveFile designed(nullptr);
  designed.SetDesigning(true);
  designed.SetArchiverType(atArj);
  EXPECT_EQ(designed.ArchiverType(), atArj);
  EXPECT_EQ(designed.Driver(), nullptr);
  EXPECT_TRUE(Journal().empty());
}

TEST_F(Component, StoredFileNameIsAppliedBeforeTheStoredType) {
  TArchiveFile arc(nullptr);
  arc.ReadSettings({std::string("PACK.ARJ"), atCab, 2000});
  EXPECT_EQ(arc.FileName(), "PACK.ARJ");
  EXPECT_EQ(arc.ArchiverType(), atCab);
  EXPECT_NE(dynamic_cast<TTestArc*>(arc.Driver()), nullptr);
  EXPECT_EQ(arc.OutputSize(), 2000);
  EXPECT_EQ(arc.Output()[0], '\0');
  // The name's driver was made (and its library loaded) first, then replaced.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"load", "load"}));
  EXPECT_NE(TTestMin::Dll, nullptr);
  EXPECT_FALSE(arc.InState(csLoading));
}

TEST_F(Component, OutputSizeIsTheBufferLength) {
  TArchiveFile arc(nullptr);
  struct Row {
    int size;
    size_t length;
  } rows[] = {{2000, 2000}, {0, 0}, {1, 1}, {-5, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.size);
    arc.SetOutputSize(row.size);
    EXPECT_EQ(arc.Output().size(), row.length);
    EXPECT_EQ(arc.OutputSize(), static_cast<int>(row.length));
    if (row.length) {
      EXPECT_EQ(arc.Output()[0], '\0');
    }
  }
}

TEST_F(Component, OperationsNeedADriverAndDetectOnlyWhereTheyShould) {
  std::string unnamed = Folder + "\\pack.dat";
  WriteText(unnamed, "TARC data");
  TArchiveFile arc(nullptr);
  arc.SetFileName(unnamed);  // unknown extension: still atAutoDetect, no driver
  ASSERT_EQ(arc.ArchiverType(), atAutoDetect);
  EXPECT_EQ(MessageOf([&] { arc.UnpackFiles(nullptr, nullptr, "", {}); }), NoDriver);
  EXPECT_EQ(MessageOf([&] { arc.MakeSfx(nullptr, nullptr, ""); }), NoDriver);
  EXPECT_EQ(arc.CommandLine(), "");
  // CheckArchive detects first, then asks the library with mode + extra mode.
  EXPECT_EQ(arc.CheckArchive(3, 4), 1);
  EXPECT_EQ(arc.ArchiverType(), atCab);
  std::vector<std::string> journal = Journal();
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.back(), "CheckArchive " + unnamed + " 7");

  // Content not recognised: the type stays atAutoDetect.
  std::string other = Folder + "\\other.dat";
  WriteText(other, "nothing");
  TArchiveFile unknown(nullptr);
  unknown.SetFileName(other);
  EXPECT_EQ(MessageOf([&] { unknown.CheckArchive(0, 0); }), NoDriver);
  EXPECT_EQ(unknown.ArchiverType(), atAutoDetect);
}

TEST_F(Component, UnpackHandsTheRequestAndOutputToTheDriver) {
  Set("OUTPUT", "done");
  TArchiveFile arc(nullptr);
  arc.SetFileName(Archive);
  arc.SetOutputSize(0);
  arc.Options().c = 1;
  EXPECT_EQ(arc.UnpackFiles(nullptr, nullptr, "C:\\Work", {"a.txt"}), 0);
  EXPECT_EQ(arc.CommandLine(), "x -c1  \"" + Archive + "\" \"C:\\Work\\\" \"a.txt\" ");
  EXPECT_EQ(Journal().back(), "Tarc " + arc.CommandLine() + " out=null");

  arc.SetOutputSize(10);
  TArchiverOptions own;  // a caller's options replace the component's
  own.ResFileName = Folder + "\\unpack.rsp";
  EXPECT_EQ(arc.UnpackFiles(nullptr, &own, "", {"b.txt"}), 0);
  EXPECT_EQ(arc.CommandLine(), "x  \"" + Archive + "\" \"@" + own.ResFileName + "\" ");
  EXPECT_EQ(arc.Output(), std::string("done\0\0\0\0\0\0", 10));

  // Codes out of the usual range come back unchanged; text without a terminator stays inside.
  Set("RESULT", "0x7FFFFFFF");
  Set("OUTPUTFILL", "1");
  EXPECT_EQ(arc.UnpackFiles(nullptr, nullptr, "", {}), 0x7FFFFFFF);
  EXPECT_EQ(arc.Output(), std::string(10, 'x'));
  Set("RESULT", "-5");
  EXPECT_EQ(arc.UnpackFiles(nullptr, nullptr, "", {}), -5);

  // An operation the driver lacks raises, and the command line is still taken over.
  EXPECT_THROW(arc.UpdateArchive(nullptr, nullptr, "", {}), EArchiver);
  EXPECT_EQ(arc.CommandLine(), "x -c1  \"" + Archive + "\" ");
}

TEST_F(Component, ProgressArrivesDuringTheCallAndAbortStopsTheLibrary) {
  Set("PROGRESS", "5");
  Set("STATE", "0x0802");
  TArchiveFile arc(nullptr);
  arc.SetFileName(Archive);
  std::vector<std::string> seen;
  arc.OnProgress = [&](TObject* sender, int state, TExtractingInfoEx* info, bool& abort) {
    EXPECT_EQ(sender, &arc);
    EXPECT_EQ(state, 0x0802);
    EXPECT_FALSE(abort);
    // Re-entrant: the library's call is still running.
    EXPECT_EQ(Count(Journal(), "Tarc "), 1);
    seen.push_back(FieldText(info->SourceFileName));
    abort = seen.size() == 2;
  };
  EXPECT_EQ(arc.UnpackFiles(nullptr, nullptr, "", {}), 0x8020);
  EXPECT_EQ(seen, (std::vector<std::string>{"file0", "file1"}));
  EXPECT_TRUE(IsWindow(arc.WindowHandle()));
  std::vector<std::string> journal = Journal();
  EXPECT_EQ(Count(journal, "SetOwnerWindowEx"), 1);
  EXPECT_EQ(Count(journal, "progress 1 reply 1"), 1);
  EXPECT_EQ(journal.back(), "KillOwnerWindowEx");
  EXPECT_NE(WM_ARCEXTRACT, 0u);
  EXPECT_EQ(WM_ARCEXTRACT, RegisterWindowMessageA("WM_ARCEXTRACT"));

  // A handler that raises stops the library; its exception comes out of the operation.
  seen.clear();
  ClearJournal();
  arc.OnProgress = [&](TObject*, int, TExtractingInfoEx*, bool&) { throw Exception("handler failed"); };
  EXPECT_EQ(MessageOf([&] { arc.UnpackFiles(nullptr, nullptr, "", {}); }), "handler failed");
  journal = Journal();
  EXPECT_EQ(Count(journal, "progress 0 reply 1"), 1);
  EXPECT_EQ(journal.back(), "KillOwnerWindowEx");
}

TEST_F(Component, WithoutAHandlerNoWindowAndNoRegistration) {
  Set("PROGRESS", "3");
  TArchiveFile arc(nullptr);
  arc.SetFileName(Archive);
  EXPECT_EQ(arc.UnpackFiles(nullptr, nullptr, "", {}), 0);
  EXPECT_EQ(arc.WindowHandle(), nullptr);
  std::vector<std::string> journal = Journal();
  EXPECT_EQ(Count(journal, "SetOwnerWindowEx"), 0);
  EXPECT_EQ(Count(journal, "KillOwnerWindowEx"), 0);
  EXPECT_EQ(Count(journal, "progress"), 0);
}

TEST_F(Component, PackFilesThroughTheComponentFilter) {
  std::string base = MakeFolder("packbase");
  WriteText(base + "\\one.txt", "1");
  WriteText(base + "\\two.bak", "2");
  TArchiveFile arc(nullptr);
  arc.SetFileName(Archive);
  arc.SetOutputSize(16);
  arc.Options().jx.Add("*.bak");

  // Filtered to nothing: no library call, an empty output text, result 0.
  Set("OUTPUT", "stale");
  arc.UnpackFiles(nullptr, nullptr, "", {});
  ClearJournal();
  EXPECT_EQ(arc.PackFiles(nullptr, nullptr, base, {"*.bak"}), 0);
  EXPECT_EQ(Count(Journal(), "Tarc"), 0);
  EXPECT_EQ(arc.Output()[0], '\0');

  EXPECT_EQ(arc.PackFiles(nullptr, nullptr, base, {}), 0);
  EXPECT_EQ(arc.CommandLine(), "a  \"" + Archive + "\" \"" + base + "\\\" \"one.txt\" ");
  // The component's own options are left as they were.
  EXPECT_EQ(arc.Options().jx.Count(), 1);
  EXPECT_EQ(arc.Options().p, -1);

  // Aborted while selecting: 32800, no library call, the command line as it was.
  std::string previous = arc.CommandLine();
  ClearJournal();
  arc.OnProgress = [](TObject*, int, TExtractingInfoEx*, bool& abort) { abort = true; };
  EXPECT_EQ(arc.PackFiles(nullptr, nullptr, base, {}), PackFilterAborted);
  EXPECT_EQ(Count(Journal(), "Tarc"), 0);
  EXPECT_EQ(arc.CommandLine(), previous);

  // With the archiver as filter the list goes through as given.
  arc.OnProgress = nullptr;
  arc.Options().PackFilter = pfArchiver;
  EXPECT_EQ(arc.PackFiles(nullptr, nullptr, base, {"*.bak"}), 0);
  EXPECT_EQ(arc.CommandLine(), "a  \"" + Archive + "\" \"" + base + "\\\" \"*.bak\" ");
}

TEST_F(Component, Listing) {
  TArchiveFile arc(nullptr);
  arc.SetFileName(Archive);
  TIndivisualInfo info{};

  // A driver that gives no handle: 1, and nothing reaches the library with handle 0.
  Set("OPEN", "0");
  EXPECT_EQ(arc.FindOpen(nullptr, 0), 1);
  EXPECT_EQ(arc.FindHandle(), nullptr);
  EXPECT_EQ(arc.FindFirst("*", info), -1);
  EXPECT_EQ(arc.FindNext(info), -1);
  EXPECT_EQ(arc.FindClose(), 0);
  EXPECT_EQ(Count(Journal(), "FindFirst"), 0);
  EXPECT_EQ(Count(Journal(), "CloseArchive"), 0);

  Set("OPEN", "0x77");
  Set("ENTRIES", "2");
  Set("FINDEND", "0x8005");
  EXPECT_EQ(arc.FindOpen(nullptr, 5), 0);
  EXPECT_EQ(arc.FindHandle(), reinterpret_cast<HARC>(0x77));
  EXPECT_EQ(arc.FindFirst("*.txt", info), 0);
  EXPECT_STREQ(info.FileName, "entry0.txt");
  EXPECT_EQ(arc.FindNext(info), 0);
  EXPECT_STREQ(info.FileName, "entry1.txt");
  EXPECT_EQ(arc.FindNext(info), 0x8005);
  EXPECT_EQ(arc.FindClose(), 0);
  EXPECT_EQ(arc.FindHandle(), nullptr);
  std::vector<std::string> journal = Journal();
  EXPECT_EQ(Count(journal, "OpenArchive " + Archive + " 5"), 1);
  EXPECT_EQ(Count(journal, "FindFirst 0x77 *.txt"), 1);
  EXPECT_EQ(journal.back(), "CloseArchive 0x77");
}

}  // namespace
}  // namespace testarc
