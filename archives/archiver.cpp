/*
 * Implements the base driver. An operation a family lacks either reports nothing found (FindOpen
 * null, FindFirst and FindNext -1, FindClose 0) or raises EArchiver with a fixed message;
 * UnpackFiles stays pure virtual. The base's own class-level LoadDll and FreeDll raise, so each
 * descendant supplies its own in its TArchiverClass table. The constructor and BeforePack both
 * load the library through that table. The AddFileSpec helpers add archive, folder and file parts
 * to a command line.
 */
#include "archiver.h"

namespace {
// "この形式では書庫ファイルの作成をサポートしておりません。"
const char* const NoPack =
    "\x82\xB1\x82\xCC\x8C`\x8E\xAE\x82\xC5\x82\xCD\x8F\x91\x8C\xC9\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x8D\xEC\x90\xAC"
    "\x82\xF0\x83T\x83|\x81[\x83g\x82\xB5\x82\xC4\x82\xA8\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B";
// "この形式の書庫ではファイルの削除をサポートしておりません。"
const char* const NoRemove =
    "\x82\xB1\x82\xCC\x8C`\x8E\xAE\x82\xCC\x8F\x91\x8C\xC9\x82\xC5\x82\xCD\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x8D\xED"
    "\x8F\x9C\x82\xF0\x83T\x83|\x81[\x83g\x82\xB5\x82\xC4\x82\xA8\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B";
// "この形式の書庫では書庫の更新をサポートしておりません。"
const char* const NoUpdate =
    "\x82\xB1\x82\xCC\x8C`\x8E\xAE\x82\xCC\x8F\x91\x8C\xC9\x82\xC5\x82\xCD\x8F\x91\x8C\xC9\x82\xCC\x8DX\x90V\x82\xF0"
    "\x83T\x83|\x81[\x83g\x82\xB5\x82\xC4\x82\xA8\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B";
// "この形式では自己解凍書庫の作成をサポートしておりません。"
const char* const NoSfx =
    "\x82\xB1\x82\xCC\x8C`\x8E\xAE\x82\xC5\x82\xCD\x8E\xA9\x8C\xC8\x89\xF0\x93\x80\x8F\x91\x8C\xC9\x82\xCC\x8D\xEC"
    "\x90\xAC\x82\xF0\x83T\x83|\x81[\x83g\x82\xB5\x82\xC4\x82\xA8\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B";
// "この形式ではメモリへの展開をサポートしておりません。"
const char* const NoUnpackToMem =
    "\x82\xB1\x82\xCC\x8C`\x8E\xAE\x82\xC5\x82\xCD\x83\x81\x83\x82\x83\x8A\x82\xD6\x82\xCC\x93W\x8AJ\x82\xF0\x83T"
    "\x83|\x81[\x83g\x82\xB5\x82\xC4\x82\xA8\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B";
// "この形式では書庫チェック機能をサポートしておりません。"
const char* const NoCheck =
    "\x82\xB1\x82\xCC\x8C`\x8E\xAE\x82\xC5\x82\xCD\x8F\x91\x8C\xC9\x83`\x83" "F\x83" "b\x83N\x8B@\x94\\\x82\xF0\x83T"
    "\x83|\x81[\x83g\x82\xB5\x82\xC4\x82\xA8\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B";
}  // namespace

// The base table has no Create, so no base instance can be made through it.
const TArchiverClass TArchiver::Class = {"TArchiver", nullptr, &TArchiver::LoadDll, &TArchiver::FreeDll};

void TArchiver::LoadDll() { throw EArchiver("Abstract method 'TArchiver.LoadDLL' was called"); }

void TArchiver::FreeDll() { throw EArchiver("Abstract method 'TArchiver.FreeDLL' was called"); }

// A failing load raises out of the constructor, so no driver object is produced.
TArchiver::TArchiver(const TArchiverClass& cls) : FClass(cls) { FClass.LoadDll(); }

HARC TArchiver::FindOpen(HWND, const std::string&, DWORD) { return nullptr; }

int TArchiver::FindFirst(HARC, TIndivisualInfo&, const std::string&) { return -1; }

int TArchiver::FindNext(HARC, TIndivisualInfo&) { return -1; }

int TArchiver::FindClose(HARC) { return 0; }

int TArchiver::PackFiles(HWND, const std::string&, TArchiverOptions&, const std::string&, const TFileArray&, bool,
                         std::string&) {
  throw EArchiver(NoPack);
}

int TArchiver::RemoveItems(HWND, const std::string&, TArchiverOptions&, const std::string&, const TFileArray&, bool,
                           std::string&) {
  throw EArchiver(NoRemove);
}

int TArchiver::UpdateArchive(HWND, const std::string&, TArchiverOptions&, const std::string&, const TFileArray&,
                             bool, std::string&) {
  throw EArchiver(NoUpdate);
}

int TArchiver::MakeSfx(HWND, const std::string&, TArchiverOptions&, const std::string&, std::string&) {
  throw EArchiver(NoSfx);
}

int TArchiver::UnpackToMem(HWND, const std::string&, TArchiverOptions&, const std::string&, LPBYTE, DWORD, DWORD*) {
  throw EArchiver(NoUnpackToMem);
}

int TArchiver::CheckArchive(const std::string&, int, int) { throw EArchiver(NoCheck); }

// The base only records the window, which makes CallBackEnabled true, and returns false; no
// library is told.
bool TArchiver::SetOwnerWindowEx(HWND hwnd, LPARCHIVERPROC) {
  OwnerWindow = hwnd;
  return false;
}

// Clears OwnerWindow whichever window is passed.
bool TArchiver::KillOwnerWindowEx(HWND) {
  OwnerWindow = nullptr;
  return false;
}

// Loads through the class table again, as the constructor did, so a library released with
// ReleaseDLL since then is back before any file is scanned.
void TArchiver::BeforePack() { FClass.LoadDll(); }

void TArchiver::AddFileSpec1(TCmdOpt& cmdLine, const std::string& archiveName, const std::string& baseFolder) {
  cmdLine.AddFName1("", archiveName);
  cmdLine.AddPath1("", baseFolder);
}

int TArchiver::AddFileSpec2(TCmdOpt& cmdLine, const TArchiverOptions& options, bool useResFile,
                            const TFileArray& files) {
  int count;
  // The response file is used only when asked for and a real name is set; an empty name or
  // NotGiven lists the names on the command line instead.
  if (useResFile && !options.ResFileName.empty() && options.ResFileName != NotGiven)
    count = cmdLine.MakeResFile(files, options.ResFileName);
  else
    count = cmdLine.AddFList2("", files);
  // UserFileList is appended either way and does not count toward the returned number.
  cmdLine.Add(options.UserFileList);
  return count;
}
