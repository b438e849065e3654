#include "updatejournal.h"

#include <algorithm>
#include <memory>

#include "deletetree.h"
#include "filecopy.h"
#include "packagelayout.h"
#include "pathutils.h"
#include "strutils.h"
#include "updatefsops.h"
#include "versionid.h"

// The journal is text, one record a line, each line on disk before the change it announces:
//   LQRUpdate journal 1          header
//   R <tab> keep <tab> target    target is replaced; its old copy is kept in the journal folder
//   D <tab> keep <tab> target    target (a file or folder) is moved into the journal folder
//   N <tab> - <tab> target       target, absent until now, is created
//   W                            the package is being extracted: the working folder is this run's
//   U <tab> index                record index (0-based) has been undone
//   C                            every change is made: the run is committed
// Targets are relative to the installation folder. A last line without its line end was torn
// by the interruption and never acted on. The changes are made in the order of their records,
// after all of them are on disk; what the undo finds tells which were made: a kept-aside file
// exists once the change was made or about to be, a new file once it was made, unless an
// earlier change of the same name (which comes first) was not.
namespace {
const char* const kJournalHeader = "LQRUpdate journal 1";
const char* const kJournalName = "journal";

DWORD AttributesOf(const std::string& path) { return GetFileAttributesA(path.c_str()); }
bool Exists(const std::string& path) { return AttributesOf(path) != INVALID_FILE_ATTRIBUTES; }
bool IsFolder(const std::string& path) {
  DWORD a = AttributesOf(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Clears a read-only bit so that the entry can be replaced or deleted.
void MakeWritable(const std::string& path) {
  DWORD a = AttributesOf(path);
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY)) SetAttributes(path, a & ~FILE_ATTRIBUTE_READONLY);
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    size_t tab = line.find('\t', from);
    parts.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
    if (tab == std::string::npos) return parts;
    from = tab + 1;
  }
}
}  // namespace

TUpdateJournal::TUpdateJournal(std::string installPath)
    : FInstallPath(std::move(installPath)), FFolder(FInstallPath + FolderName) {}

TUpdateJournal::~TUpdateJournal() {
  if (FJournal != INVALID_HANDLE_VALUE) CloseHandle(FJournal);
}

bool TUpdateJournal::Fail(const std::string& path, DWORD error) {
  FFailedPath = path;
  FFailedReason = SysErrorMessage(error ? error : ERROR_ACCESS_DENIED);
  return false;
}

std::string TUpdateJournal::NextName(char prefix) { return std::string(1, prefix) + std::to_string(++FNames); }

bool TUpdateJournal::Append(const std::string& line, bool durable) {
  std::string text = line + "\n";
  if (FJournal == INVALID_HANDLE_VALUE || !WriteAll(FJournal, text.data(), text.size()))
    return Fail(Inside(kJournalName), GetLastError());
  // The volume's flush makes the journal's own name, and its folder's, last with its lines.
  return !durable || Flush();
}

bool TUpdateJournal::Record(const TRecord& r, bool durable) {
  FRecords.push_back(r);
  FUndone.push_back(false);
  return Append(std::string(1, r.Kind) + "\t" + r.Keep + "\t" + r.Target, durable);
}

bool TUpdateJournal::Begin() {
  if (!MakeFolder(FFolder)) return Fail(FFolder, GetLastError());
  FJournal = CreateNewFile(Inside(kJournalName));
  if (FJournal == INVALID_HANDLE_VALUE) return Fail(Inside(kJournalName), GetLastError());
  // Flushed with the first record: until then nothing of the installation changes.
  return Append(kJournalHeader, false);
}

DWORD TUpdateJournal::PlannedAttributes(const std::string& target) const {
  auto planned = FPlanned.find(AnsiUpperCase(target));
  return planned != FPlanned.end() ? planned->second : AttributesOf(Full(target));
}

bool TUpdateJournal::PlanInstall(const std::string& source, const std::string& target, bool keepAttributes) {
  std::string full = Full(target);
  DWORD attributes = PlannedAttributes(target);
  bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  // A read-only file is one the user protected: the update stops rather than overwrite it.
  if (exists && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
    return Fail(full, ERROR_ACCESS_DENIED);
  TStep step{{exists ? 'R' : 'N', exists ? NextName('k') : "-", target}, source,
             keepAttributes && exists ? attributes : FILE_ATTRIBUTE_ARCHIVE, ""};
  FPlanned[AnsiUpperCase(target)] = step.Attributes;
  FPlan.push_back(step);
  return true;
}

bool TUpdateJournal::PlanRemove(const std::string& target) {
  std::string full = Full(target);
  DWORD attributes = PlannedAttributes(target);
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & FILE_ATTRIBUTE_READONLY))
    return Fail(full, ERROR_ACCESS_DENIED);
  FPlanned[AnsiUpperCase(target)] = INVALID_FILE_ATTRIBUTES;
  FPlan.push_back({{'D', NextName('k'), target}, "", 0, ""});
  return true;
}

bool TUpdateJournal::Flush() {
  if (!FlushVolume(FJournal)) return Fail(FFolder, GetLastError());
  return true;
}

bool TUpdateJournal::KeepAside(const TRecord& r) {
  std::string full = Full(r.Target);
  // A second name in the journal folder keeps the old file whole when the new one takes its
  // name; a copy where the file system cannot give one.
  if (LinkEntry(full, Inside(r.Keep))) return true;
  std::string temp = Inside(NextName('t'));
  if (!CopyFileDurably(full, temp, true) || !MoveEntry(temp, Inside(r.Keep), false, false))
    return Fail(full, GetLastError());
  return true;
}

bool TUpdateJournal::Prepare(TStep& step) {
  // The working folder's file is this run's own: given a new file's time and attributes, it is
  // renamed into place, which spares copying it. A copy is the way when it cannot be prepared
  // so (it is read-only, say).
  step.Ready = step.Source;
  if (PrepareNewFile(step.Source, step.Attributes)) return true;
  std::string full = Full(step.Record.Target);
  step.Ready = Inside(NextName('t'));
  if (!CopyFileDurably(step.Source, step.Ready, false)) return Fail(full, GetLastError());
  if (step.Attributes != FILE_ATTRIBUTE_ARCHIVE && !SetAttributes(step.Ready, step.Attributes))
    return Fail(full, GetLastError());
  return true;
}

bool TUpdateJournal::MakeStep(const TStep& step) {
  const TRecord& r = step.Record;
  std::string full = Full(r.Target);
  bool moved = r.Kind == 'D' ? MoveEntry(full, Inside(r.Keep), false, false) : MoveEntry(step.Ready, full, true, false);
  return moved || Fail(full, GetLastError());
}

bool TUpdateJournal::Apply() {
  std::vector<TStep> plan;
  plan.swap(FPlan);
  FPlanned.clear();
  if (plan.empty()) return true;
  for (const TStep& step : plan)
    if (!Record(step.Record, false)) return false;
  for (TStep& step : plan) {
    if (step.Record.Kind == 'R' && !KeepAside(step.Record)) return false;
    if (step.Record.Kind != 'D' && !Prepare(step)) return false;
  }
  // One flush of the volume: the records, the kept-aside names and the new files (their data,
  // times and attributes) are on disk before the first change of the installation.
  if (!Flush()) return false;
  // A target changed once already in this run is changed again only once the first change
  // lasts: the undo reads the order of the changes from what is on disk.
  std::vector<std::string> targets;
  for (const TStep& step : plan) {
    std::string key = AnsiUpperCase(step.Record.Target);
    if (std::find(targets.begin(), targets.end(), key) != targets.end()) {
      if (!Flush()) return false;
      targets.clear();
    }
    targets.push_back(key);
    if (!MakeStep(step)) return false;
  }
  return Flush();
}

bool TUpdateJournal::PrepareNewFile(const std::string& path, DWORD attributes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  bool ok = SetFileTime(h, &now, &now, &now);
  ok = CloseHandle(h) && ok;
  return ok && SetAttributes(path, attributes);
}

bool TUpdateJournal::Remove(const std::string& target) {
  return PlanRemove(target) && Apply();
}

bool TUpdateJournal::Extracting() {
  if (!Append("W")) return false;
  FExtracting = true;
  return true;
}

bool TUpdateJournal::Commit() {
  if (!Append("C")) return false;
  FCommitted = true;
  FinishCommitted();
  return true;
}

void TUpdateJournal::FinishCommitted() {
  DeleteTree(Full(kWorkFolderName));
  // A folder taken out is deleted as the user would have seen it deleted in place: what cannot
  // go stays, in its own place.
  for (const TRecord& r : FRecords) {
    if (r.Kind != 'D' || !IsFolder(Inside(r.Keep))) continue;
    DeleteTree(Inside(r.Keep));
    if (Exists(Inside(r.Keep)) && !Exists(Full(r.Target))) MoveEntry(Inside(r.Keep), Full(r.Target), false);
  }
  if (FJournal != INVALID_HANDLE_VALUE) CloseHandle(FJournal);
  FJournal = INVALID_HANDLE_VALUE;
  RemoveFileEntry(Inside(kJournalName));
  DeleteTree(FFolder);
}

bool TUpdateJournal::UndoAll() {
  bool restored = true;
  for (size_t i = FRecords.size(); i-- > 0;) {
    if (FUndone[i]) continue;
    const TRecord& r = FRecords[i];
    std::string full = Full(r.Target);
    std::string keep = Inside(r.Keep);
    bool ok = true;
    if (r.Kind == 'R' && Exists(keep)) {
      // Kept aside but not yet replaced: the two names are one file.
      TFileIdentity kept, current;
      if (kept.Read(keep) && current.Read(full) && kept == current) {
        ok = RemoveFileEntry(keep);
      } else {
        MakeWritable(full);
        ok = MoveEntry(keep, full, true);
      }
    } else if (r.Kind == 'D' && Exists(keep)) {
      if (Exists(full) && !IsFolder(full)) MakeWritable(full);
      ok = MoveEntry(keep, full, !IsFolder(keep));
    } else if (r.Kind == 'N' && Exists(full) && !IsFolder(full) && EarlierChangesMade(i)) {
      MakeWritable(full);
      ok = RemoveFileEntry(full);
    }
    if (!ok) {
      restored = false;
      Fail(full, GetLastError());
      continue;
    }
    FUndone[i] = true;
    // Without the mark a second undo is still right: each step looks before it acts.
    Append("U\t" + std::to_string(i));
  }
  return restored;
}

bool TUpdateJournal::EarlierChangesMade(size_t i) const {
  const std::string& target = FRecords[i].Target;
  for (size_t j = 0; j < i; ++j)
    if (FRecords[j].Kind != 'N' && AnsiSameText(FRecords[j].Target, target) && !Exists(Inside(FRecords[j].Keep)))
      return false;
  return true;
}

void TUpdateJournal::RemoveLeftovers() {
  if (FJournal != INVALID_HANDLE_VALUE) CloseHandle(FJournal);
  FJournal = INVALID_HANDLE_VALUE;
  RemoveFileEntry(Inside(kJournalName));
  DeleteTree(FFolder);
}

bool TUpdateJournal::Rollback() {
  // The working folder is this run's once the extraction began, unless an earlier one that was
  // taken out for it has already been put back.
  bool ours = FExtracting;
  for (const TRecord& r : FRecords)
    if (r.Kind == 'D' && r.Target == kWorkFolderName && !Exists(Inside(r.Keep))) ours = false;
  if (ours) DeleteTree(Full(kWorkFolderName));
  if (!UndoAll()) {
    if (FJournal != INVALID_HANDLE_VALUE) CloseHandle(FJournal);
    FJournal = INVALID_HANDLE_VALUE;
    return false;
  }
  RemoveLeftovers();
  return true;
}

bool TUpdateJournal::Load() {
  HANDLE h = CreateFileA(Inside(kJournalName).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Fail(Inside(kJournalName), GetLastError());
  std::string text;
  char piece[4096];
  DWORD got = 0;
  while (ReadFile(h, piece, sizeof piece, &got, nullptr) && got > 0) text.append(piece, got);
  FJournal = h;
  size_t from = 0;
  bool first = true;
  for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
    std::string line = text.substr(from, end - from);
    if (first) {
      if (line != kJournalHeader) return Fail(Inside(kJournalName), ERROR_INVALID_DATA);
      first = false;
      continue;
    }
    std::vector<std::string> parts = SplitTabs(line);
    if (parts.size() == 3 && (parts[0] == "R" || parts[0] == "D" || parts[0] == "N")) {
      FRecords.push_back({parts[0][0], parts[1], parts[2]});
      FUndone.push_back(false);
    } else if (parts.size() == 2 && parts[0] == "U") {
      size_t index = static_cast<size_t>(StrToIntDef(parts[1], -1));
      if (index < FUndone.size()) FUndone[index] = true;
    } else if (line == "W") {
      FExtracting = true;
    } else if (line == "C") {
      FCommitted = true;
    } else {
      return Fail(Inside(kJournalName), ERROR_INVALID_DATA);
    }
  }
  // Later marks go on a line of their own, after a torn one.
  SetFilePointer(h, 0, nullptr, FILE_END);
  if (from < text.size()) {
    if (!WriteAll(h, "\n", 1)) return Fail(Inside(kJournalName), GetLastError());
  }
  return true;
}

bool TUpdateJournal::Recover() {
  if (!IsFolder(FFolder)) return true;
  // No journal in the folder: it was being made, so nothing else had changed yet, or it was
  // being removed after a completed run.
  if (!Exists(Inside(kJournalName))) {
    RemoveLeftovers();
    return !Exists(FFolder) || Fail(FFolder, ERROR_DIR_NOT_EMPTY);
  }
  if (!Load()) return false;
  if (FCommitted) {
    FinishCommitted();
    return true;
  }
  return Rollback();
}
