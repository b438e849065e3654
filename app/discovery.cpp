#include "discovery.h"

#include "F_update.h"
#include "application.h"
#include "filesearch.h"
#include "pathutils.h"
#include "strutils.h"
#include "update/packagelayout.h"
#include "update/updatejournal.h"
#include "versionid.h"

namespace {
// What an update killed in the middle leaves inside the installation until the next Update
// finishes it: the journal folder, and the working folder, which holds the package's files
// (a LQRay.exe of a known release among them). Neither is an installation.
bool IsUpdateLeftover(const std::string& parent, const std::string& name) {
  if (AnsiSameText(name, TUpdateJournal::FolderName)) return true;
  return AnsiSameText(name, kWorkFolderName) && DirectoryExists(parent + "\\" + TUpdateJournal::FolderName);
}
}  // namespace

void TForm1::FindInstallation() {
  FFoundPath.clear();
  for (const char* candidate : kDiscoveryCandidates) {
    if (!FFoundPath.empty()) break;
    SearchFolderTree(candidate, kExeName);
  }
  if (FFoundPath.empty())
    FFoundPath = IsVistaOrLater() ? "c:\\NORVANE\\LQRay3.0" : "c:\\Program files\\NORVANE\\LQRay3.0";
  Edit1->SetText(FFoundPath);
  Edit1->Repaint();
}

void TForm1::SearchFolderTree(const std::string& folder, const std::string& name) {
  TSearchRec entry;
  if (FindFirst(folder + "\\*.*", kDiscoveryAttrMask, entry) != 0) return;
  do {
    bool found = false;
    if ((entry.Attr & ~kDiscoveryAttrMask) == 0 && entry.Name != "." && entry.Name != "..") {
      if (entry.Attr & faDirectory) {
        if (!IsUpdateLeftover(folder, entry.Name)) SearchFolderTree(folder + "\\" + entry.Name, name);
        found = !FFoundPath.empty();
      } else if (AnsiSameText(entry.Name, name)) {
        // An executable of a release we do not know is passed over.
        if (ClassifySum(FSums.Sum(folder + "\\" + name)) != vsUnlisted) {
          FFoundPath = folder;
          found = true;
        }
      }
    }
    if (found) break;
    // Keeps the searching window painted during a long walk.
    Application->ProcessMessages();
  } while (FindNext(entry) == 0);
  FindClose(entry);
}

std::string LocateExe(const std::string& folder, const std::string& name) {
  if (folder.empty()) return "";
  std::string_view last = AnsiLastChar(folder);
  std::string direct = folder + (last == "\\" || last == ":" ? "" : "\\") + name;
  if (FileExists(direct)) return direct;

  TSearchRec entry;
  // The directory bit alone: hidden, system and volume-label entries are left out.
  if (FindFirst(folder + "\\*.*", faDirectory, entry) != 0) return "";
  std::string result;
  do {
    if (entry.Name != "." && entry.Name != "..") {
      std::string candidate = folder + "\\" + entry.Name + "\\" + name;
      if (FileExists(candidate)) {
        result = candidate;
        break;
      }
    }
    Application->ProcessMessages();
  } while (FindNext(entry) == 0);
  FindClose(entry);
  return result;
}

bool TForm1::ValidateInstallPath() {
  std::string path = LocateExe(Edit1->Text(), kExeName);
  if (path.empty()) {
    ShowUpdaterMessage("Lumo-Q-Ray V3.0 is not Installed.");
    return false;
  }
  FExeName = kExeName;
  FInstallPath = ExtractFilePath(path);
  // The working folder of an interrupted update stands for the installation it belongs to,
  // which the update then finishes first.
  std::string folder = FInstallPath.substr(0, FInstallPath.size() - 1);
  std::string parent = ExtractFilePath(folder);
  if (!parent.empty() && IsUpdateLeftover(parent.substr(0, parent.size() - 1), ExtractFileName(folder)))
    FInstallPath = parent;
  return true;
}
