// Date helpers, MakeFileName and the component-side pack filter on real folders.
#include "filters.h"

#include <algorithm>

#include "strutils.h"

#include "testarc.h"

namespace testarc {
namespace {

// MakeFileName joins a folder and a name with exactly one backslash. An empty folder yields the
// bare name, and a folder that already ends in a backslash gets none added. Wildcards pass through
// unchanged. In the last row the folder ends in a 0x5C byte that belongs to a double-byte
// character, so that byte does not count as a trailing separator and a backslash is still added.
TEST(Filters, MakeFileName) {
  struct Row {
    const char* folder;
    const char* name;
    const char* expected;
  } rows[] = {{"", "a.txt", "a.txt"},
              {"c:\\", "a.txt", "c:\\a.txt"},
              {"c:\\x", "a.txt", "c:\\x\\a.txt"},
              {"sub", "*.*", "sub\\*.*"},
              {"c:\\\x95\x5C", "a", "c:\\\x95\x5C\\a"}};  // the 0x5C is a trail byte
  for (const Row& row : rows) {
    // Each row's folder tags its failures, so a failing row can be told apart from the others.
    SCOPED_TRACE(row.folder);
    EXPECT_EQ(MakeFileName(row.folder, row.name), row.expected);
  }
}

// With a window of 50, the expanded year keeps its last two digits and lies in current-50 up to
// current+49. For a current year of 2030 that window is 1980 to 2079, so 80 becomes 1980 and 79
// becomes 2079.
TEST(Filters, ExpandTwoDigitYearStaysInsideTheWindow) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const int current = now.wYear;
  // The window is a global setting, so it is saved here and put back after the loop. Otherwise
  // later tests that expand years would see 0.
  const WORD saved = TwoDigitYearCenturyWindow;
  for (int year : {0, 1, 25, 49, 50, 75, 76, 99}) {
    SCOPED_TRACE(year);
    TwoDigitYearCenturyWindow = 50;
    int expanded = ExpandTwoDigitYear(year);
    EXPECT_EQ(expanded % 100, year);
    EXPECT_GE(expanded, current - 50);
    EXPECT_LT(expanded, current + 50);
    TwoDigitYearCenturyWindow = 0;  // the current century
    // With a window of 0, the result is current/100*100 + year. For example, 2030 and 7 give 2007,
    // even when that year lies in the future.
    EXPECT_EQ(ExpandTwoDigitYear(year), current / 100 * 100 + year);
  }
  TwoDigitYearCenturyWindow = saved;
}

TEST(Filters, DateConversions) {
  // A zero DOS date and time give the zero date-time value, not a 1980 one.
  EXPECT_EQ(DosDateTimeToDateTime(0, 0), 0);
  // By the DOS layout, 0x5A8C has year bits 15-9 equal to 45 (1980+45 = 2025), month bits 8-5
  // equal to 4 and day bits 4-0 equal to 12. 0x6000 has hour bits 15-11 equal to 12, with minutes
  // and seconds 0.
  EXPECT_EQ(DosDateTimeToDateTime(0x5A8C, 0x6000), EncodeDate(2025, 4, 12) + EncodeTime(12, 0, 0, 0));
  // An impossible field gives 0 instead of raising.
  EXPECT_EQ(DosDateTimeToDateTime(0x5BAC, 0), 0);  // month 13
  EXPECT_EQ(FileTimeToDateTime(FILETIME{}), 0);
  // The same DOS value is turned into a local FILETIME and then shifted to UTC. Getting the local
  // noon back from the UTC value shows that FileTimeToDateTime converts UTC to local time. The
  // tolerance only absorbs floating-point rounding.
  FILETIME local{}, utc{};
  ASSERT_TRUE(DosDateTimeToFileTime(0x5A8C, 0x6000, &local));
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
  EXPECT_NEAR(FileTimeToDateTime(utc), EncodeDate(2025, 4, 12) + EncodeTime(12, 0, 0, 0), 1e-6);
}

// Each test gets its own tree below c:\arch named after the test. It holds three plain files, one
// hidden file, and a file in each of two nested folders, and every file's content is its own
// relative name. The current folder is moved to a separate start folder, so each filter call can
// be checked for putting it back.
class PackFilter : public ArchivesTest {
 protected:
  void SetUp() override {
    ArchivesTest::SetUp();
    Base = MakeFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ForceDirectories(Base + "\\sub\\deep");
    for (const char* name : {"b.txt", "a.txt", "c.bak", "sub\\d.txt", "sub\\deep\\e.txt", "hidden.txt"})
      WriteText(Base + "\\" + name, name);
    // hidden.txt is hidden, so default scans skip it and only a=1 lists it.
    SetFileAttributesA((Base + "\\hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    Start = MakeFolder("start");
    ASSERT_TRUE(SetCurrentDir(Start));
    // Start is read back from GetCurrentDir, so later string comparisons with GetCurrentDir use
    // the same spelling.
    Start = GetCurrentDir();
  }

  // Sets the last-write time of a file below Base to noon (local time) of a day.
  void SetDay(const std::string& relative, WORD year, WORD month, WORD day) {
    // The noon time is built as a local file time and then shifted to UTC, which is the form
    // SetFileTime stores.
    SYSTEMTIME st{};
    st.wYear = year;
    st.wMonth = month;
    st.wDay = day;
    st.wHour = 12;
    FILETIME local{}, utc{};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &local));
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
    // OPEN_EXISTING makes a wrong relative name fail the assertion instead of creating a new file.
    // Only the last-write time, the fourth argument of SetFileTime, is changed.
    HANDLE h = CreateFileA((Base + "\\" + relative).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &utc));
    CloseHandle(h);
  }

  // Runs PackFileFilter on Base and returns its list in list order. A progress handler is
  // installed only when reported is given. The handler expects state 0x0805 on every event,
  // records each source name, and sets stop once abortAfter names have been recorded. The abort
  // flag must come back true exactly when an abortAfter is given.
  std::vector<std::string> Filter(TArchiverOptions& options, std::vector<TVarRec> files = {},
                                  std::vector<std::string>* reported = nullptr, int abortAfter = -1) {
    bool abort = false;
    TFilterProgress progress;
    if (reported)
      progress = [&](int state, TExtractingInfoEx* info, bool& stop) {
        EXPECT_EQ(state, 0x0805);
        reported->push_back(FieldText(info->SourceFileName));
        // With the default abortAfter of -1 the size never matches, so the scan is never stopped.
        if (static_cast<int>(reported->size()) == abortAfter) stop = true;
      };
    auto list = PackFileFilter(progress, options, Base, files, abort);
    EXPECT_EQ(abort, abortAfter >= 0);
    std::vector<std::string> names;
    for (int i = 0; i < list->Count(); ++i) names.push_back(list->Strings(i));
    // Whatever folders the filter visits, the process's current folder must end where it started.
    EXPECT_EQ(GetCurrentDir(), Start);
    return names;
  }

  std::string Base, Start;
};

// A default scan lists only the ordinary files directly in Base, sorted, with the hidden file and
// subfolders left out. The filter also rewrites the options in place: r ends at -1, p at 1, and an
// empty jo, like the job left unset, comes back as NotGiven.
TEST_F(PackFilter, OrdinaryFilesOfTheBaseFolderSortedAndTheOptionsAdjusted) {
  TArchiverOptions options;
  options.jo = "";
  EXPECT_EQ(Filter(options), (std::vector<std::string>{"a.txt", "b.txt", "c.bak"}));
  EXPECT_EQ(options.r, -1);
  EXPECT_EQ(options.p, 1);
  EXPECT_EQ(options.jo, NotGiven);
  EXPECT_EQ(options.job, NotGiven);

  TArchiverOptions withHidden;
  withHidden.a = 1;
  EXPECT_EQ(Filter(withHidden), (std::vector<std::string>{"a.txt", "b.txt", "c.bak", "hidden.txt"}));
}

TEST_F(PackFilter, RecursionPatternsAndDuplicates) {
  struct Row {
    const char* what;
    int r, p;
    std::vector<std::string> patterns;
    std::vector<std::string> expected;
  } rows[] = {
      {"r=1 descends, files before subfolders", 1, -1, {}, {"a.txt", "b.txt", "c.bak", "sub\\d.txt", "sub\\deep\\e.txt"}},
      {"pattern with folder", -1, -1, {"sub\\*.txt"}, {"sub\\d.txt"}},
      {"duplicates dropped", -1, -1, {"a.txt", "A.TXT", "*.txt"}, {"a.txt", "b.txt"}},
      {"r=2 scans a named folder", 2, -1, {"sub"}, {"sub\\d.txt", "sub\\deep\\e.txt"}},
      {"p=1 keeps a plain name at its level", 1, 1, {"d.txt"}, {}},
      {"without p a plain name is looked for below", 1, -1, {"d.txt"}, {"sub\\d.txt"}},
      {"no such file", -1, -1, {"nothing.*"}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TArchiverOptions options;
    // A -1 in a row leaves that switch at its default.
    options.r = static_cast<int8_t>(row.r);
    options.p = static_cast<int8_t>(row.p);
    std::vector<TVarRec> files;
    for (const std::string& pattern : row.patterns) files.emplace_back(pattern);
    std::vector<std::string> got = Filter(options, files);
    std::vector<std::string> expected = row.expected;
    // Sorting here lets each row list its names in reading order.
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
      return AnsiCompareText(a, b) < 0;
    });
    EXPECT_EQ(got, expected);
  }
}

// jx patterns drop files before any event is raised, including a pattern with a folder that
// removes everything in sub\deep. Because the reported list equals the result, excluded files are
// neither reported nor returned.
TEST_F(PackFilter, ExcludedFilesNeverReachTheProgressEvent) {
  TArchiverOptions options;
  options.r = 1;
  options.jx.Add("*.bak");
  options.jx.Add("sub\\deep\\*.*");
  std::vector<std::string> reported;
  std::vector<std::string> names = Filter(options, {}, &reported);
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt", "sub\\d.txt"}));
  // Reported in scan order (folder by folder), each once.
  EXPECT_EQ(reported, (std::vector<std::string>{"a.txt", "b.txt", "sub\\d.txt"}));
}

// The stop flag is set on the second event, and the list holds exactly the two files reported
// before the stop. The abort flag coming back true is checked inside Filter.
TEST_F(PackFilter, AbortStopsTheScan) {
  TArchiverOptions options;
  options.r = 1;
  std::vector<std::string> reported;
  std::vector<std::string> names = Filter(options, {}, &reported, 2);
  EXPECT_EQ(reported.size(), 2u);
  EXPECT_EQ(names.size(), 2u);
}

// With jf at -2, an absolute pattern inside Base yields names relative to Base. With the default
// options the absolute form is kept.
TEST_F(PackFilter, RelativeNames) {
  TArchiverOptions options;
  options.jf = -2;
  std::string absolute = Base + "\\sub\\*.txt";
  EXPECT_EQ(Filter(options, {absolute}), (std::vector<std::string>{"sub\\d.txt"}));
  TArchiverOptions plain;
  EXPECT_EQ(Filter(plain, {absolute}), (std::vector<std::string>{Base + "\\sub\\d.txt"}));
}

// The three top-level files get noon of days in three different years, which puts each of them
// into or out of a range. jo is the lower bound and job the upper one. Each accepts 8 digits, 14
// digits, or 6 digits whose two-digit year is expanded, and a leading l gives the same result. The
// 14-digit bounds include the whole day of b.txt's noon. An empty bound is open.
TEST_F(PackFilter, DateRange) {
  SetDay("a.txt", 2019, 6, 1);
  SetDay("b.txt", 2020, 6, 1);
  SetDay("c.bak", 2021, 6, 1);
  struct Row {
    const char* from;
    const char* to;
    std::vector<std::string> expected;
  } rows[] = {
      {"20200101", "20201231", {"b.txt"}},
      {"l20200101", "l20201231235959", {"b.txt"}},
      {"200101", "201231", {"b.txt"}},
      {"20200601000000", "", {"b.txt", "c.bak"}},
      {"", "20200601235959", {"a.txt", "b.txt"}},
      {"2020", "x", {"a.txt", "b.txt", "c.bak"}},  // other lengths are open bounds
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.from) + ".." + row.to);
    TArchiverOptions options;
    options.jo = row.from;
    options.job = row.to;
    EXPECT_EQ(Filter(options), row.expected);
  }
}

// A missing base folder raises EInOutError, and a malformed or impossible jo raises EConvertError.
// After every failure the current folder is back at Start. A null progress handler is accepted.
TEST_F(PackFilter, FailuresRestoreTheCurrentFolders) {
  struct Row {
    const char* what;
    std::string base;
    const char* from;
  } rows[] = {
      {"missing base folder", Base + "\\missing", ""},
      {"non-digits", Base, "2020AB01"},
      {"impossible date", Base, "20201301"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TArchiverOptions options;
    options.jo = row.from;
    bool abort = false;
    try {
      PackFileFilter(nullptr, options, row.base, {}, abort);
      ADD_FAILURE() << "no exception";
    } catch (const EInOutError&) {
      EXPECT_STREQ(row.what, "missing base folder");
    } catch (const EConvertError&) {
      EXPECT_STRNE(row.what, "missing base folder");
    }
    EXPECT_EQ(GetCurrentDir(), Start);
  }
}

}  // namespace
}  // namespace testarc
