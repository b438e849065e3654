// Date conversions, file-name joining, and the component-side selection of the files to pack
// (wildcards, recursion, date range, exclusions, short and relative names).
#pragma once
#include <functional>
#include <memory>
#include <string>

#include <windows.h>

#include "archiveroptions.h"
#include "arcrecords.h"
#include "cmdopt.h"
#include "datetime.h"

// Reports a name as it is selected (state 0x0805); setting abort stops the selection.
using TFilterProgress = std::function<void(int state, TExtractingInfoEx* info, bool& abort)>;
constexpr int FilterProgressState = 0x0805;
// A file or folder the selection leaves out although the request names it, reported with its
// name in SourceFileName so that nothing is dropped silently:
constexpr int FilterUnrepresentableState = 0x0806;  // the code page lacks a character of the name ('?')
constexpr int FilterUnreadableState = 0x0807;       // a folder that cannot be read
constexpr int FilterLinkState = 0x0808;             // a link: never followed or stored
constexpr int FilterCaseClashState = 0x0809;        // differs only in case from DestFileName, which is kept
constexpr int FilterEmptyFolderState = 0x080A;      // a folder with nothing in it: only files are stored

// A two-digit year through the framework's century window, against the current local year.
int ExpandTwoDigitYear(int year);
// 0 for a zero time; otherwise the UTC file time as a local date-time.
TDateTime FileTimeToDateTime(const FILETIME& fileTime);
// 0 when both words are 0 or the stamp is impossible.
TDateTime DosDateTimeToDateTime(WORD dosDate, WORD dosTime);
//   MakeFileName("", "a") => "a";  ("c:\\", "a") => "c:\\a";  ("c:\\x", "a") => "c:\\x\\a"
std::string MakeFileName(const std::string& folder, const std::string& name);

// The names to pack, sorted without duplicates. Runs in baseFolder (when given) as the current
// folder and restores the current folders afterwards, also when it raises. Adjusts options
// for the driver (r, jo, job, p). EInOutError when baseFolder cannot be made current,
// EConvertError for an impossible date in jo or job.
std::unique_ptr<TStringList> PackFileFilter(const TFilterProgress& progress, TArchiverOptions& options,
                                            const std::string& baseFolder, const TFileArray& files, bool& abort);
