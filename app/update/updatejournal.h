// The file replacement of an update as a transaction. Before its first change a folder
// "~LQRUpdate" is made in the installation folder with a journal in it; every change is
// recorded (and flushed) there before it is made, and a file that is replaced or deleted is
// first kept aside in that folder. Rollback puts everything back byte for byte with its
// attributes; Commit marks the journal done, then drops what was kept aside. A journal left
// by a killed run is finished by the next run that reaches the installation (Recover): undone
// when it never committed, cleaned up when it did.
#pragma once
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
  // source (a full path in the working folder, which it leaves) becomes target (relative to
  // the installation folder). An existing target is kept aside first; keepAttributes gives the
  // new file its attributes.
  bool Install(const std::string& source, const std::string& target, bool keepAttributes);
  // Recorded before the package is extracted into the working folder, which from then on
  // belongs to this run.
  bool Extracting();
  // Moves a file or folder out of the installation, into the journal folder.
  bool Remove(const std::string& target);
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
  bool Append(const std::string& line);
  // Flushes a file of the working folder and gives it the time and attributes of a new file.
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
  std::vector<bool> FUndone;
  bool FCommitted = false;
  bool FExtracting = false;
  int FNames = 0;
  std::string FFailedPath;
  std::string FFailedReason;
};
