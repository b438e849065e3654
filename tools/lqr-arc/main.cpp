// lqr-arc: lists, extracts, packs and checks archives through TArchiveFile.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "arcargs.h"
#include "archivefile.h"
#include "drivers/szip32.h"
#include "drivers/yz132.h"
#include "entry_path.h"
#include "explain.h"
#include "filters.h"
#include "options.h"
#include "progress.h"
#include "pathutils.h"
#include "resultcodes.h"
#include "scratch.h"
#include "strutils.h"

namespace lqr_arc {

namespace {
const char* const TypeNames[] = {"atLha", "atZip", "atCab", "atArj", "atTar", "atTgz", "atBZ2", "atRar",
                                 "atBga", "atYz1", "atGCA", "atBel", "at7z", "atNone", "atAutoDetect"};

TArchiverType ParseType(const std::string& name) {
  for (int t = 0; t <= atAutoDetect; ++t)
    if (SameText(name, TypeNames[t]) && t != atNone) return static_cast<TArchiverType>(t);
  throw UsageError{"unknown archive type \"" + name + "\" (atYz1, atZip, ... or auto)"};
}

// A failed operation: the message goes to stderr; the status tells the cause (resultcodes.h).
struct Failure {
  std::string Text;
  int Status = StatusFailed;
};

// Text from an archive or a library (UTF-8) as it may reach the terminal: control characters
// escaped, so that a name cannot move the cursor, clear the screen or fake a line.
std::string Shown(const std::string& utf8) { return arcnames::printable_name(utf8, true); }

// A library's output buffer (ANSI, up to its first 0) as lines, each escaped on its own.
std::string ShownOutput(const std::string& out) {
  std::string text = ToUtf8(out.substr(0, out.find('\0'))), shown;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    shown += Shown(line);
    if (end < text.size()) shown += '\n';
    start = end + 1;
  }
  return shown;
}

std::string OutputText(const TArchiveFile& arc) { return ShownOutput(arc.Output()); }

std::string Quoted(const std::string& ansi) { return "\"" + Shown(ToUtf8(ansi)) + "\""; }

// A library's result as a failure: the operation, the code and its meaning, then the library's
// own lines (which name each damaged entry).
void CheckResultText(const std::string& output, const std::string& what, int code, bool passwordGiven) {
  if (code == 0) return;
  std::string text = what + ": " + DescribeResult(code, passwordGiven);
  std::string detail = output;
  while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r')) detail.pop_back();
  if (!detail.empty()) text += "\n" + detail;
  throw Failure{text, StatusOfResult(code, passwordGiven)};
}

void CheckResult(const TArchiveFile& arc, const std::string& what, int code, bool passwordGiven) {
  CheckResultText(OutputText(arc), what, code, passwordGiven);
}

// The switch that hands the password to a library's command line; empty without one.
std::string PasswordSwitch(const Request& r) { return r.HasPassword ? " \"-p" + r.Password + "\"" : ""; }

// A Yz1 archive whose header is sound but whose index the library cannot read (beyond its
// limits, damaged): the library's own listing says why, as extraction would. A protected archive
// passes: without its password nothing more can be known.
void CheckYz1Readable(TArchiveFile& arc, const std::string& archive) {
  arc.SetArchiverType(atYz1);
  auto* driver = dynamic_cast<TYZ1*>(arc.Driver());
  if (!driver) return;
  std::string output(4096, '\0');
  int code = driver->Yz1(nullptr, "l \"" + ExpandFileName(archive) + "\"", output);
  if (code == 0 || code == 0x800A) return;
  CheckResultText(ShownOutput(output), "type", code, false);
}

// Why an archive cannot be listed or fails its check, as the library's code and lines. Yz1: the
// library's test command, with the password, which decodes everything and names each damaged
// entry. The other families' libraries take no password when checking and answer only yes or
// no, so everything is extracted into a scratch folder (removed afterwards), whose result says
// why.
int Diagnose(TArchiveFile& arc, const Request& r, std::string& lines) {
  if (auto* yz1 = dynamic_cast<TYZ1*>(arc.Driver())) {
    std::string output(64 * 1024, '\0');
    int code = yz1->Yz1(nullptr, "t" + PasswordSwitch(r) + " \"" + ExpandFileName(r.Archive) + "\"", output);
    lines = ShownOutput(output);
    return code;
  }
  TScratchFolder scratch;
  std::string saved = arc.Options().UserOptions;
  arc.Options().UserOptions += " -y" + PasswordSwitch(r);
  int code;
  try {
    code = arc.UnpackFiles(nullptr, nullptr, scratch.Path(), TFileArray(std::vector<TVarRec>{}));
  } catch (...) {
    arc.Options().UserOptions = saved;
    throw;
  }
  arc.Options().UserOptions = saved;
  // What was extracted into the scratch folder says nothing to the user; the rest says why.
  std::string all = OutputText(arc);
  lines.clear();
  for (size_t start = 0; start < all.size();) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(start, end - start);
    if (line.rfind("extracted ", 0) != 0) lines += line + "\n";
    start = end + 1;
  }
  return code;
}

// check: the component's test; when it fails, the cause.
void Check(TArchiveFile& arc, const Request& r) {
  if (arc.CheckArchive(0, 0) != 0) return;
  std::string lines;
  int code = Diagnose(arc, r, lines);
  // With the password, the other families' archives pass when everything extracts.
  if (code == 0 && r.HasPassword && !dynamic_cast<TYZ1*>(arc.Driver())) return;
  CheckResultText(lines, "check", code, r.HasPassword);
  throw Failure{"check: " + Quoted(r.Archive) + " fails the library's check", StatusDamaged};
}

// The window handed to the library with --window: an owner for its progress window, itself
// never shown (the progress window then stands in the middle of the screen).
HWND MakeOwnerWindow() {
  HWND owner = CreateWindowExA(0, "STATIC", "lqr-arc", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  if (!owner) throw Failure{"no window can be made for --window"};
  return owner;
}

// The size of a file, 0 when it cannot be found.
uint64_t FileSizeOf(const std::string& name) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(name.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  FindClose(find);
  return (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

// What the component's selection of files to pack reports: how many names it selected, and
// each file or folder it left out, once, with the reason.
struct TPackReport {
  int Selected = 0;
  uint64_t SelectedBytes = 0;  // counted only with --progress
  bool CountBytes = false;
  std::vector<std::string> LeftOut;

  // True for the selection's own states.
  bool Take(int state, const TExtractingInfoEx& info) {
    std::string name = "\"" + Shown(ToUtf8(FieldText(info.SourceFileName))) + "\"";
    std::string reason;
    switch (state) {
      case FilterProgressState:
        ++Selected;
        // The selection runs in the base folder, so the name as selected finds the file.
        if (CountBytes) SelectedBytes += FileSizeOf(FieldText(info.SourceFileName));
        return true;
      case FilterUnrepresentableState:
        reason = "the system's code page cannot represent its name";
        break;
      case FilterUnreadableState:
        reason = "the folder cannot be read";
        break;
      case FilterLinkState:
        reason = "a link, which is never followed or stored";
        break;
      case FilterCaseClashState:
        reason = "differs only in case from \"" + Shown(ToUtf8(FieldText(info.DestFileName))) + "\", which is packed";
        break;
      case FilterEmptyFolderState:
        reason = "an empty folder (only files are stored)";
        break;
      default:
        return false;
    }
    Add("left out " + name + ": " + reason);
    return true;
  }

  // What the library skipped when it chose the files itself (PackFilter=pfArchiver): its output
  // names each, and the pack still succeeds.
  void TakeLibraryLines(const std::string& shownOutput) {
    static const struct {
      const char* Head;
      const char* Reason;
    } Skips[] = {{"link skipped: ", "a link, which is never followed or stored"},
                 {"name cannot be stored safely, skipped: ", "its name cannot be stored safely"},
                 {"name not in the code page, skipped: ", "the system's code page cannot represent its name"},
                 {"folder cannot be read, skipped: ", "the folder cannot be read"}};
    for (size_t start = 0; start < shownOutput.size();) {
      size_t end = shownOutput.find('\n', start);
      if (end == std::string::npos) end = shownOutput.size();
      std::string line = shownOutput.substr(start, end - start);
      for (const auto& skip : Skips)
        if (line.rfind(skip.Head, 0) == 0)
          Add("left out \"" + line.substr(std::strlen(skip.Head)) + "\": " + skip.Reason);
      start = end + 1;
    }
  }

 private:
  void Add(const std::string& line) {
    if (std::find(LeftOut.begin(), LeftOut.end(), line) == LeftOut.end()) LeftOut.push_back(line);
  }
};

std::string FormatWriteTime(FILETIME utc) {
  FILETIME local;
  SYSTEMTIME st;
  if ((utc.dwLowDateTime == 0 && utc.dwHighDateTime == 0) || !FileTimeToLocalFileTime(&utc, &local) ||
      !FileTimeToSystemTime(&local, &st))
    return "----------  --:--:--";
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour,
                st.wMinute, st.wSecond);
  return text;
}

void List(TArchiveFile& arc, const Request& r) {
  if (arc.FindOpen(nullptr, 0) != 0) {
    std::string lines;
    CheckResultText(lines, "list", Diagnose(arc, r, lines), r.HasPassword);
    throw Failure{"list: " + Quoted(r.Archive) + " cannot be opened as an archive of this family"};
  }
  std::vector<std::string> patterns = r.Files;
  if (patterns.empty()) patterns.push_back("");
  int code = -1;
  for (const std::string& pattern : patterns) {
    TIndivisualInfo info{};
    code = arc.FindFirst(pattern, info);
    while (code == 0) {
      // The record is packed: copy its fields out rather than refer to them.
      FILETIME written;
      std::memcpy(&written, &info.WriteTime, sizeof written);
      long long size = info.OriginalSize64;
      std::printf("%12lld %s %s\n", size, FormatWriteTime(written).c_str(),
                  Shown(ToUtf8(FieldText(info.FileName))).c_str());
      code = arc.FindNext(info);
    }
    if (code != -1) break;
  }
  arc.FindClose();
  // A password typed at the prompt counts as one given.
  if (code != -1) CheckResult(arc, "list", code, r.HasPassword || TYZ1::PromptAnswered());
}

// What an extraction will write, from the listing, for --progress: false when it cannot be known
// without asking for a password. FILES select as wildcards, or as folders.
bool CountEntries(TArchiveFile& arc, const Request& r, uint64_t& bytes, uint64_t& entries) {
  // The Yz1 library reports files only; the other families' libraries every entry.
  bool yz1 = dynamic_cast<TYZ1*>(arc.Driver()) != nullptr;
  if (yz1) {
    if (!r.HasPassword && TYZ1::NeedsPassword(r.Archive)) return false;
    if (r.HasPassword) TYZ1::SetDefaultPassword(r.Password);
  }
  if (arc.FindOpen(nullptr, 0) != 0) return false;
  std::vector<std::string> patterns;
  for (const std::string& f : r.Files) {
    patterns.push_back(f);
    // A folder's name selects what is below it.
    if (f.find_first_of("*?") == std::string::npos) patterns.push_back(f + "\\*");
  }
  if (patterns.empty()) patterns.push_back("");
  std::vector<std::string> seen;
  int code = -1;
  for (const std::string& pattern : patterns) {
    TIndivisualInfo info{};
    for (code = arc.FindFirst(pattern, info); code == 0; code = arc.FindNext(info)) {
      std::string name = FieldText(info.FileName);
      if ((yz1 && info.Attribute[3] == 'd') || std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
      seen.push_back(name);
      int64_t size;
      std::memcpy(&size, &info.OriginalSize64, sizeof size);
      bytes += static_cast<uint64_t>(size);
      ++entries;
    }
    if (code != -1) break;
  }
  arc.FindClose();
  return code == -1;
}

// type: the family by content, whatever the name's extension says.
int Type(const Request& r) {
  TArchiveFile arc(nullptr);
  TArchiverType t = DetectArchiverType(r.Archive, false);
  // The component does not ask the 7-Zip library; this tool does when nothing else answered.
  if (t == atNone && IsSevenZipArchive(r.Archive)) t = at7z;
  if (t == atNone)
    throw Failure{"type: " + Quoted(r.Archive) + " is not an archive of a known family", StatusNotAnArchive};
  if (t == atYz1) CheckYz1Readable(arc, r.Archive);
  std::printf("%s\n", TypeNames[t]);
  return 0;
}

// The commands that read an existing archive.
bool ReadsArchive(const std::string& command) {
  return command == "list" || command == "check" || command == "extract" || command == "type" ||
         command == "sfx";
}

// The command itself, once the archive's family and the options are set.
void RunCommand(TArchiveFile& arc, const Request& r, HWND owner, const std::string& base, const TFileArray& files,
                TPackReport& packReport, TProgressLine* progress) {
  if (r.Command == "list") {
    List(arc, r);
  } else if (r.Command == "extract") {
    uint64_t bytes = 0, entries = 0;
    if (progress && CountEntries(arc, r, bytes, entries)) progress->SetTotal(bytes, entries);
    int code = arc.UnpackFiles(owner, nullptr, base, files);
    if (progress) progress->Finish();
    CheckResult(arc, "extract", code, r.HasPassword);
  } else if (r.Command == "pack") {
    int code = arc.PackFiles(owner, nullptr, base, files);
    if (progress) progress->Finish();
    if (code == 0 && arc.Options().PackFilter == pfArchiver) packReport.TakeLibraryLines(OutputText(arc));
    for (const std::string& line : packReport.LeftOut) std::fprintf(stderr, "lqr-arc: %s\n", line.c_str());
    CheckResult(arc, "pack", code, r.HasPassword);
    // With the component choosing, an empty selection makes no archive.
    if (arc.Options().PackFilter == pfComponent && arc.OnProgress && packReport.Selected == 0)
      throw Failure{"pack: nothing to pack: no file matches, so no archive was written"};
    if (!packReport.LeftOut.empty())
      std::fprintf(stderr, "lqr-arc: pack: %zu left out (listed above); the archive holds the rest\n",
                   packReport.LeftOut.size());
  } else if (r.Command == "remove") {
    CheckResult(arc, "remove", arc.RemoveItems(nullptr, nullptr, base, files), r.HasPassword);
  } else if (r.Command == "update") {
    CheckResult(arc, "update", arc.UpdateArchive(nullptr, nullptr, base, files), r.HasPassword);
  } else if (r.Command == "check") {
    Check(arc, r);
  } else if (r.Command == "sfx") {
    CheckResult(arc, "sfx", arc.MakeSfx(nullptr, nullptr, r.BaseFolder), r.HasPassword);
  }
}

int RunRequest(const Request& r) {
  if (r.HasPassword && r.Password.find('"') != std::string::npos)
    throw UsageError{"a password with a double quote cannot be passed on a command line"};
  TArchiverType fixed = r.Type == "auto" ? atAutoDetect : ParseType(r.Type);
  if (ReadsArchive(r.Command) && !FileExists(r.Archive))
    throw Failure{r.Command + ": no such file " + Quoted(r.Archive), StatusNoSuchFile};
  if (r.Command == "type") return Type(r);

  TArchiveFile arc(nullptr);
  arc.SetOutputSize(64 * 1024);
  arc.SetFileName(r.Archive);
  if (fixed != atAutoDetect) arc.SetArchiverType(fixed);

  TArchiverOptions& options = arc.Options();
  bool recursionGiven = false;
  for (const auto& [name, value] : r.Options) {
    SetOption(options, name, value);
    if (SameText(name, "r")) recursionGiven = true;
  }
  // Packing a folder means everything below it unless asked otherwise.
  if ((r.Command == "pack" || r.Command == "update") && !recursionGiven) options.r = 1;
  if (r.HasUserOptions) options.UserOptions = r.UserOptions;
  // Every family's library takes -y to replace files that exist.
  if (r.Overwrite) options.UserOptions += " -y";
  bool listing = r.Command == "list" || r.Command == "check";
  if (!listing) options.UserOptions += PasswordSwitch(r);
  TPackReport packReport;
  bool packing = r.Command == "pack";
  std::unique_ptr<TProgressLine> progress;
  if (r.Progress && (packing || r.Command == "extract"))
    progress = std::make_unique<TProgressLine>(packing ? "packing" : "extracting", packing);
  packReport.CountBytes = progress != nullptr;
  // Events make the library quiet (-i), so with --window alone the library's own window shows
  // the progress and the component's reports of files left out are not collected.
  if (r.Progress || (packing && !r.Window))
    arc.OnProgress = [&packReport, &progress, &options](TObject*, int state, TExtractingInfoEx* info, bool&) {
      if (!info) return;
      if (packReport.Take(state, *info)) {
        // The component's selection comes first: what it selected is the whole operation.
        if (progress && options.PackFilter == pfComponent)
          progress->SetTotal(packReport.SelectedBytes, static_cast<uint64_t>(packReport.Selected));
        return;
      }
      if (progress) progress->Event(state, *info);
    };
  // Reading uses the current driver; find one by content when the name did not give it, so that
  // what depends on the family (the password of a listing) applies to it.
  if (ReadsArchive(r.Command)) {
    if (arc.ArchiverType() == atAutoDetect) arc.DetectArchiverType();
    if (arc.ArchiverType() == atAutoDetect && IsSevenZipArchive(r.Archive)) arc.SetArchiverType(at7z);
    if (arc.ArchiverType() == atAutoDetect)
      throw Failure{r.Command + ": " + Quoted(r.Archive) + " is not an archive of a known family", StatusNotAnArchive};
  }
  // The Yz1 library lists and tests with its default password.
  if (r.HasPassword && listing && dynamic_cast<TYZ1*>(arc.Driver())) TYZ1::SetDefaultPassword(r.Password);

  std::string base = r.BaseFolder.empty() ? GetCurrentDir() : r.BaseFolder;
  std::vector<TVarRec> names;
  for (const std::string& f : r.Files) names.emplace_back(f);
  TFileArray files(names);

  HWND owner = r.Window ? MakeOwnerWindow() : nullptr;
  auto finish = [&] {
    if (r.Verbose) std::printf("command: %s\n", ToUtf8(arc.CommandLine()).c_str());
  };
  try {
    try {
      RunCommand(arc, r, owner, base, files, packReport, progress.get());
    } catch (Failure& f) {
      // The name's extension chose a family the content is not: say which family it is.
      if (f.Status == StatusNotAnArchive && fixed == atAutoDetect && FileExists(r.Archive)) {
        TArchiverType t = DetectArchiverType(r.Archive, false);
        if (t == atNone && IsSevenZipArchive(r.Archive)) t = at7z;
        if (t != atNone && t != arc.ArchiverType())
          f.Text += "\nby its content it is " + std::string(TypeNames[t]) + ": give --type " + TypeNames[t];
      }
      throw;
    }
  } catch (...) {
    if (progress) progress->Finish();
    finish();
    throw;
  }
  finish();
  return packReport.LeftOut.empty() ? 0 : StatusLeftOut;
}

}  // namespace

}  // namespace lqr_arc

int main(int argc, char** argv) {
  using namespace lqr_arc;
  try {
    bool help = false;
    Request r = ParseArgs(argc, argv, help);
    if (help) {
      std::fputs(HelpText, stdout);
      return 0;
    }
    if (r.Version) {
      std::printf("lqr-arc %s\n", LQR_VERSION);
      return 0;
    }
    return RunRequest(r);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "lqr-arc: %s (see lqr-arc --help)\n", Shown(e.Text).c_str());
    return StatusUsage;
  } catch (const Failure& e) {
    std::fprintf(stderr, "lqr-arc: %s\n", e.Text.c_str());
    return e.Status;
  } catch (const EArchiver& e) {
    // Messages of the archive layer may quote a name from the archive.
    std::string component = ToUtf8(e.Message());
    std::string text = ExplainArchiverError(e, component);
    if (e.ErrorCode) text += " (" + DescribeResult(e.ErrorCode) + ")";
    std::fprintf(stderr, "lqr-arc: %s\n  %s\n", text.c_str(), Shown(component).c_str());
  } catch (const Exception& e) {
    std::fprintf(stderr, "lqr-arc: %s\n", Shown(ToUtf8(e.Message())).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lqr-arc: %s\n", Shown(e.what()).c_str());
  }
  return 1;
}
