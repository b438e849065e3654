/*
 * Selects the files a pack command should receive: it expands the patterns and recursion options
 * against the file system and hands the driver a plain, finished name list. PackFileFilter makes
 * the base folder current, runs one TSelector for the exclusion patterns and a second for the real
 * patterns, and the second skips any name the first produced. TSelector walks folders with find
 * calls, filters by attributes and by a date range parsed from the options, and reports skipped
 * entries and accepted names through the progress callback, which may set the shared abort flag.
 * The options are then rewritten so the driver does no selection of its own.
 */
#include "filters.h"

#include "filesearch.h"
#include "pathutils.h"
#include "strutils.h"

// The two-digit year is put in the century of (current − window), and moved up a century when it
// falls below that year. For a current year of 2050 with window 60, the base is 1900, so 95 gives
// 1995 and 10 gives 1910 + 100 = 2010. With window 0, the current century is used and no shift
// occurs.
int ExpandTwoDigitYear(int year) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const int current = now.wYear;
  const int window = TwoDigitYearCenturyWindow;
  year += ((current - window) / 100) * 100;
  if (window > 0 && year < current - window) year += 100;
  return year;
}

// Zero stands both for an all-zero time and for a failed conversion. The selector reads zero as
// "no bound".
TDateTime FileTimeToDateTime(const FILETIME& fileTime) {
  if (fileTime.dwLowDateTime == 0 && fileTime.dwHighDateTime == 0) return 0;
  FILETIME local{};
  SYSTEMTIME st{};
  if (!FileTimeToLocalFileTime(&fileTime, &local) || !FileTimeToSystemTime(&local, &st)) return 0;
  return SystemTimeToDateTime(st);
}

// The date goes in the high 16 bits and the time in the low 16 bits. A value the conversion
// rejects gives 0.
TDateTime DosDateTimeToDateTime(WORD dosDate, WORD dosTime) {
  if (dosDate == 0 && dosTime == 0) return 0;
  try {
    return FileDateToDateTime(static_cast<int32_t>((static_cast<uint32_t>(dosDate) << 16) | dosTime));
  } catch (const EConvertError&) {
    return 0;
  }
}

std::string MakeFileName(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  // AnsiLastChar takes the last whole character, so a double-byte character whose trail byte is
  // 0x5C does not count as a trailing backslash.
  if (AnsiLastChar(folder) == "\\") return folder + name;
  return folder + "\\" + name;
}

namespace {
constexpr int32_t PlainFiles = faReadOnly | faArchive;                        // 33
constexpr int32_t AllFiles = faReadOnly | faHidden | faSysFile | faArchive;  // 39
constexpr int32_t Folders = faDirectory | faHidden | faSysFile;              // 22

// Two to four decimal digits of a date text; anything else is a conversion error.
WORD DigitsAt(const std::string& text, size_t pos, size_t count) {
  // A text shorter than count yields fewer digits.
  std::string part = text.substr(pos, count);
  for (char ch : part)
    if (ch < '0' || ch > '9') throw EConvertError("'" + part + "' is not a valid integer value");
  return static_cast<WORD>(StrToInt(part));
}

// "yymmdd[hhnnss]" or "yyyymmdd[hhnnss]", optionally after an "l"; 0 (an open bound) for
// any other length.
TDateTime ParseDate(const std::string& option, const std::string& defaultTime) {
  std::string text = option;
  // Only a leading "l" or "L" is dropped, and only when something follows it.
  if (text.size() > 1 && (text[0] == 'l' || text[0] == 'L')) text = text.substr(1, 99);
  int year;
  size_t timeAt;
  // For example, "010203" gives year ExpandTwoDigitYear(1), month 2, day 3, with the time from
  // defaultTime. A 12- or 14-character text carries its own hhnnss. A length of 7 returns 0.
  if (text.size() == 6 || text.size() == 12) {
    year = ExpandTwoDigitYear(DigitsAt(text, 0, 2));
    timeAt = 2;
  } else if (text.size() == 8 || text.size() == 14) {
    year = DigitsAt(text, 0, 4);
    timeAt = 4;
  } else {
    return 0;
  }
  WORD month = DigitsAt(text, timeAt, 2);
  WORD day = DigitsAt(text, timeAt + 2, 2);
  std::string time = text.size() > timeAt + 4 ? text.substr(timeAt + 4) : defaultTime;
  return EncodeDate(static_cast<WORD>(year), month, day) +
         EncodeTime(DigitsAt(time, 0, 2), DigitsAt(time, 2, 2), DigitsAt(time, 4, 2), 0);
}

class TSelector {
 public:
  // The list is sorted and ignores duplicates, so AddName finds clashes by lookup. The lower bound
  // defaults to midnight and the upper bound to 23:59:59. FRelativeBase is taken after the caller
  // has made the base folder current.
  TSelector(const TArchiverOptions& options, const std::string& baseFolder, const TFilterProgress& progress,
            const TStringList* exclusions, bool& abort)
      : FOptions(options), FBaseFolder(baseFolder), FProgress(progress), FExclusions(exclusions), FAbort(abort) {
    FList->SetSorted(true);
    FList->SetDuplicates(dupIgnore);
    FFrom = ParseDate(options.jo, "000000");
    FTo = ParseDate(options.job, "235959");
    FAttr = options.a > 0 ? AllFiles : PlainFiles;
    if (!baseFolder.empty()) FRelativeBase = IncludeTrailingBackslash(GetCurrentDir());
  }

  // Without patterns, and when allowed, the whole current folder is scanned. A folder pattern is
  // scanned whole only when r is above 1. Otherwise the pattern splits into its folder and the
  // text after the last '/', '\' or ':' as the mask. The list is moved out, so each selector runs
  // once.
  std::unique_ptr<TStringList> Run(const TStrings& patterns, bool scanAllWithoutPatterns) {
    if (patterns.Count() == 0 && scanAllWithoutPatterns) Scan("", "*.*");
    for (int i = 0; i < patterns.Count() && !FAbort; ++i) {
      const std::string& pattern = patterns.Strings(i);
      if (FOptions.r > 1 && DirectoryExists(pattern)) {
        Scan(pattern, "*.*");
      } else {
        int delimiter = LastDelimiter("/\\:", pattern);
        Scan(ExtractFileDir(pattern), pattern.substr(static_cast<size_t>(delimiter)));
      }
    }
    return std::move(FList);
  }

 private:
  // With ji above 0, the short name is used when the file has one. With jf of -2 and a base
  // folder, the name becomes relative to the base folder.
  std::string EntryName(const std::string& folder, const TSearchRec& sr) const {
    std::string name = sr.Name;
    if (FOptions.ji > 0) {
      std::string shortName = FieldText(sr.FindData.cAlternateFileName);
      if (!shortName.empty()) name = shortName;
    }
    name = MakeFileName(folder, name);
    if (FOptions.jf == -2 && !FBaseFolder.empty()) name = ExtractRelativePath(FRelativeBase, ExpandFileName(name));
    return name;
  }

  // The names are cut to 512 characters for the info fields. The callback can set FAbort.
  void Report(int state, const std::string& name, const std::string& other = {}) {
    if (!FProgress) return;
    SetFieldText(FInfo.SourceFileName, name.substr(0, 512));
    SetFieldText(FInfo.DestFileName, other.substr(0, 512));
    FProgress(state, &FInfo, FAbort);
  }

  void AddName(const std::string& name) {
    if (FExclusions && FExclusions->IndexOf(name) >= 0) return;
    // The list compares without case: a second name that differs only in case is not added.
    int existing = FList->IndexOf(name);
    if (existing >= 0) {
      if (FList->Strings(existing) != name) Report(FilterCaseClashState, name, FList->Strings(existing));
      return;
    }
    FList->Add(name);
    Report(FilterProgressState, name);
  }

  // A name the enumeration reports with '?' (never part of a real name) had a character the
  // code page lacks: opened by that name it is not found, so it is left out and reported.
  // Links are never followed or stored.
  bool Selectable(const std::string& folder, const TSearchRec& sr) {
    if (sr.Name.find('?') != std::string::npos) {
      Report(FilterUnrepresentableState, MakeFileName(folder, sr.Name));
      return false;
    }
    if (sr.FindData.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      Report(FilterLinkState, MakeFileName(folder, sr.Name));
      return false;
    }
    return true;
  }

  // True for a folder that holds nothing at all (hidden files count).
  static bool Empty(const std::string& folder) {
    TSearchRec sr;
    int32_t rc = FindFirst(MakeFileName(folder, "*"), faAnyFile, sr);
    while (rc == 0 && (sr.Name == "." || sr.Name == "..")) rc = FindNext(sr);
    // An unreadable folder is not empty: its own scan reports it.
    bool empty = rc != 0 && !Unreadable(rc);
    FindClose(sr);
    return empty;
  }

  // Every failure other than file-not-found, no-more-files and path-not-found counts as
  // unreadable.
  static bool Unreadable(int32_t rc) {
    return rc != 0 && rc != ERROR_FILE_NOT_FOUND && rc != ERROR_NO_MORE_FILES && rc != ERROR_PATH_NOT_FOUND;
  }

  void Scan(const std::string& folder, const std::string& mask) {
    TSearchRec sr;
    // Hidden and system files match only when a is above 0.
    int32_t rc = FindFirst(MakeFileName(folder, mask), FAttr, sr);
    if (Unreadable(rc)) {
      Report(FilterUnreadableState, folder.empty() ? "." : folder);
      return;
    }
    for (; rc == 0 && !FAbort; rc = FindNext(sr)) {
      if (sr.Name == "." || sr.Name == ".." || !Selectable(folder, sr)) continue;
      TDateTime t = FileTimeToDateTime(sr.FindData.ftLastWriteTime);
      // A zero bound is open on its side.
      if ((FFrom == 0 || FFrom <= t) && (FTo == 0 || t <= FTo)) AddName(EntryName(folder, sr));
    }
    FindClose(sr);
    if (FAbort || FOptions.r <= 0) return;
    // With p above 0, a mask without wildcards names a file at this level only, so subfolders are
    // not searched.
    if (FOptions.p > 0 && mask.find_first_of("?*") == std::string::npos) return;
    // Only files are stored: an empty folder is left out, and said so when everything was asked for.
    bool everything = mask == "*" || mask == "*.*";
    // Subfolders are listed with "*.*" whatever the mask, so the mask applies inside each one. The
    // listing can also return plain files, so the directory bit is checked again.
    for (rc = FindFirst(MakeFileName(folder, "*.*"), Folders, sr); rc == 0 && !FAbort; rc = FindNext(sr)) {
      if ((sr.Attr & faDirectory) == 0 || sr.Name == "." || sr.Name == ".." || !Selectable(folder, sr)) continue;
      std::string sub = EntryName(folder, sr);
      // Only for a match-all mask is an empty folder reported. With any other mask, scanning it
      // would add nothing anyway.
      if (everything && Empty(sub)) {
        Report(FilterEmptyFolderState, sub);
        continue;
      }
      Scan(sub, mask);
    }
    FindClose(sr);
  }

  // The options and the abort flag are references, so the selector must not outlive them.
  const TArchiverOptions& FOptions;
  std::string FBaseFolder;
  std::string FRelativeBase;
  const TFilterProgress& FProgress;
  const TStringList* FExclusions;
  bool& FAbort;
  std::unique_ptr<TStringList> FList = std::make_unique<TStringList>();
  TExtractingInfoEx FInfo{};
  TDateTime FFrom = 0, FTo = 0;
  int32_t FAttr = PlainFiles;
};

// Returns to the folders that were current before, whatever happened in between.
class TCurrentFolders {
 public:
  // An empty base folder changes nothing. With a drive letter, that drive's own current folder is
  // saved too, so both are restored. When the change fails, the folders are restored and the
  // system error is raised.
  explicit TCurrentFolders(const std::string& baseFolder) {
    if (baseFolder.empty()) return;
    FSaved = GetCurrentDir();
    if (baseFolder.size() >= 2 && baseFolder[1] == ':') FSavedDrive = ExpandFileName(baseFolder.substr(0, 2));
    if (!SetCurrentDir(baseFolder)) {
      DWORD error = GetLastError();
      Restore();
      throw EInOutError(SysErrorMessage(error), static_cast<int>(error));
    }
  }
  ~TCurrentFolders() { Restore(); }
  TCurrentFolders(const TCurrentFolders&) = delete;
  TCurrentFolders& operator=(const TCurrentFolders&) = delete;

 private:
  // The other drive's folder is set first and the original folder last, so the original one ends
  // up current.
  void Restore() {
    if (!FSavedDrive.empty()) SetCurrentDir(FSavedDrive);
    if (!FSaved.empty()) SetCurrentDir(FSaved);
    FSavedDrive.clear();
    FSaved.clear();
  }
  std::string FSaved;
  std::string FSavedDrive;
};
}  // namespace

std::unique_ptr<TStringList> PackFileFilter(const TFilterProgress& progress, TArchiverOptions& options,
                                            const std::string& baseFolder, const TFileArray& files, bool& abort) {
  TStringList patterns;
  CollectFileNames(files, patterns, true);
  // The base folder stays current until this function returns, so relative patterns resolve from
  // it.
  TCurrentFolders folders(baseFolder);

  const TFilterProgress none;
  // Exclusions come from jx with no progress reports and no match-all default, so an empty jx
  // excludes nothing.
  std::unique_ptr<TStringList> exclusions =
      TSelector(options, baseFolder, none, nullptr, abort).Run(options.jx, false);
  std::unique_ptr<TStringList> names =
      TSelector(options, baseFolder, progress, exclusions.get(), abort).Run(patterns, true);

  // The driver gets exactly the selected names: no recursion, no date range of its own.
  options.r = -1;
  options.jo = NotGiven;
  options.job = NotGiven;
  options.p = 1;
  return names;
}
