// The file replacement of an update as a transaction. Before its first change a folder
// "~LQRUpdate" is made in the installation folder with a journal in it; every change is
// recorded there, and the record is on disk before the change is made; a file that is replaced
// or deleted is first kept aside in that folder. The replacement proper is planned whole, its
// records written with one flush, and then made change by change; each change can be told done
// or not from what is on disk, so the undo stays exact whatever moment a run ends at. Rollback puts everything back byte for byte with its
// attributes; Commit marks the journal done, then drops what was kept aside. A journal left
// by a killed run is finished by the next run that reaches the installation (Recover): undone
// when it never committed, cleaned up when it did.
#pragma once
#include <map>
#include <string>
#include <vector>

#include <windows.h>

class TUpdateJournal {
 public:
  // installPath ends in a backslash.
  explicit TUpdateJournal(std::string installPath);
  ~TUpdateJournal();
  TUpdateJournal(const TUpdateJournal&) = delete;
  TUpdateJournal& operator=(const TUpdateJournal&) = delete;

  static constexpr const char* FolderName = "~LQRUpdate";

  // Makes the journal; false when it cannot (nothing of the installation changed).
  bool Begin();
  // Recorded before the package is extracted into the working folder, which from then on
  // belongs to this run.
  bool Extracting();
  // Moves a file or folder out of the installation, into the journal folder, now.
  bool Remove(const std::string& target);

  // The replacement, planned step by step and then made in that order by Apply. Each planning
  // call checks the step against the installation as the steps before it will leave it, and
  // fails (nothing changed) for a file that cannot be replaced or deleted.
  // source (a full path in the working folder, which it leaves) becomes target (relative to
  // the installation folder). An existing target is kept aside first; keepAttributes gives the
  // new file its attributes.
  bool PlanInstall(const std::string& source, const std::string& target, bool keepAttributes);
  // Takes a file or folder out of the installation; an absent one is no step.
  bool PlanRemove(const std::string& target);
  // Records every planned step (one flush), keeps aside the files to be replaced, then makes
  // the steps; false at the first that fails (the caller rolls back).
  bool Apply();

  // The run is complete: marks the journal, then removes what was kept aside, the working
  // folder and the journal folder. false only when the mark could not be written.
  bool Commit();
  // Undoes every recorded change; false when something could not be put back (the journal
  // then stays, for the next run to try again).
  bool Rollback();
  // Finishes a journal left on disk; true when there was none or it is finished.
  bool Recover();

  // Records a failure about path (a full name) with the platform's error; false.
  bool Fail(const std::string& path, DWORD error);
  // The file the last failure was about (a full path), and the platform's reason.
  const std::string& FailedPath() const { return FFailedPath; }
  const std::string& FailedReason() const { return FFailedReason; }

 private:
  struct TRecord {
    char Kind;  // 'R' replaced, 'D' deleted, 'N' new
    std::string Keep;
    std::string Target;
  };
  struct TStep {
    TRecord Record;
    std::string Source;  // R and N: the new file
    DWORD Attributes;    // R and N: the new file's
    std::string Ready;   // R and N: the file renamed into place (Source, or a copy of it)
  };
  // Adds a line to the journal; durable: and flushes the volume, so that it is on disk (with the
  // folders that hold it) before what it announces.
  bool Append(const std::string& line, bool durable = true);
  bool Record(const TRecord& r, bool durable);
  // The attributes a target will have when the planned steps are made (INVALID_FILE_ATTRIBUTES:
  // absent).
  DWORD PlannedAttributes(const std::string& target) const;
  bool KeepAside(const TRecord& r);
  bool Prepare(TStep& step);
  bool MakeStep(const TStep& step);
  // Everything written to the volume so far lasts (the journal, the changes made).
  bool Flush();
  // The undo of record i: a new file is only taken away when the changes recorded before it on
  // the same target were made (else what is there is the original).
  bool EarlierChangesMade(size_t i) const;
  // Gives a file of the working folder the time and attributes of a new file.
  bool PrepareNewFile(const std::string& path, DWORD attributes);
  bool Load();
  bool UndoAll();
  void FinishCommitted();
  void RemoveLeftovers();
  std::string Full(const std::string& relative) const { return FInstallPath + relative; }
  std::string Inside(const std::string& name) const { return FFolder + "\\" + name; }
  std::string NextName(char prefix);

  std::string FInstallPath;
  std::string FFolder;
  HANDLE FJournal = INVALID_HANDLE_VALUE;
  std::vector<TRecord> FRecords;
  std::vector<TStep> FPlan;
  std::map<std::string, DWORD> FPlanned;  // upper-case target -> attributes after the plan
  std::vector<bool> FUndone;
  bool FCommitted = false;
  bool FExtracting = false;
  int FNames = 0;
  std::string FFailedPath;
  std::string FFailedReason;
};
