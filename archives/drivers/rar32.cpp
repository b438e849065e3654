/*
 * Drives the RAR library for listing, extraction, extraction to memory and archive checks. Every
 * call reaches the library through Binding(), which passes driverkit the shared Rar32Dll pointer
 * that FreeDll later releases. The listing calls forward directly. UnpackFiles and UnpackToMem
 * first build a command line in BuildCmdLine, keep it in CommandLine and then hand it over. Static
 * initialization registers the class under atRar, joins it to DLL release and adds a content test
 * built on IsRarArchive.
 */
#include "rar32.h"

#include "archivertypes.h"
#include "driverkit.h"
#include "pathutils.h"

TArchiverDll* Rar32Dll = nullptr;

namespace {
// "RAR 形式書庫"
const char* const KindName = "RAR \x8C`\x8E\xAE\x8F\x91\x8C\xC9";

// Every library call in this file goes through here; LoadDll only calls it and drops the result.
TArchiverDll& Binding() { return driverkit::LoadBinding(Rar32Dll, KindName, "UNRAR32.DLL", "Unrar"); }
}  // namespace

const TArchiverClass TRar32::Class = ArchiverClassOf<TRar32>("TRar32");

TRar32::TRar32() : TArchiver(Class) {}

void TRar32::LoadDll() { Binding(); }

void TRar32::FreeDll() { driverkit::FreeBinding(Rar32Dll); }

HARC TRar32::FindOpen(HWND hwnd, const std::string& archiveName, DWORD mode) {
  return Binding().OpenArchive(hwnd, ExpandFileName(archiveName), mode);
}

int TRar32::FindFirst(HARC harc, TIndivisualInfo& info, const std::string& wildName) {
  return Binding().FindFirst(harc, wildName, info);
}

int TRar32::FindNext(HARC harc, TIndivisualInfo& info) { return Binding().FindNext(harc, info); }

int TRar32::FindClose(HARC harc) { return Binding().CloseArchive(harc); }

bool TRar32::SetOwnerWindowEx(HWND hwnd, LPARCHIVERPROC proc) {
  // The owner window is recorded before the library call, and KillOwnerWindowEx clears it after
  // the call, whatever the library answered.
  OwnerWindow = hwnd;
  return Binding().SetOwnerWindowEx(hwnd, proc) != 0;
}

bool TRar32::KillOwnerWindowEx(HWND hwnd) {
  bool result = Binding().KillOwnerWindowEx(hwnd) != 0;
  OwnerWindow = nullptr;
  return result;
}

std::string TRar32::BuildCmdLine(const std::string& verb, const std::string& archiveName, const TArchiverOptions& o,
                                 const std::string& baseFolder, const TFileArray& files, bool useResFile) {
  TCmdOpt cmd;
  // Each switch follows one option: c of zero or less adds -u, a positive m adds -y and a positive
  // p adds -s. For example, c=0, m=1, p=0 gives -u and -y only, followed by the user's options,
  // the archive with its base folder, and the file list.
  if (o.c <= 0) cmd.Add("-u");
  if (o.m > 0) cmd.Add("-y");
  if (o.p > 0) cmd.Add("-s");
  cmd.Add(o.UserOptions);
  AddFileSpec1(cmd, archiveName, baseFolder);
  AddFileSpec2(cmd, o, useResFile, files);
  return verb + cmd.Text();
}

int TRar32::Rar(HWND hwnd, const std::string& cmdLine, std::string& output) {
  return driverkit::CallCommand(Binding(), hwnd, cmdLine, output);
}

int TRar32::UnpackFiles(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                        const std::string& baseFolder, const TFileArray& files, bool useResFile, std::string& output) {
  // An x of zero picks -e and any other value picks -x; the built line stays in CommandLine after
  // the call.
  CommandLine = BuildCmdLine(options.x == 0 ? "-e" : "-x", archiveName, options, baseFolder, files, useResFile);
  return Rar(hwnd, CommandLine, output);
}

int TRar32::UnpackToMem(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                        const std::string& entryName, LPBYTE buffer, DWORD bufferSize, DWORD* writtenSize) {
  // The entry becomes a one-name file array, and the empty verb, empty base folder and absent
  // response file keep the line to switches, archive and that name.
  driverkit::OneName entry(entryName);
  CommandLine = BuildCmdLine("", archiveName, options, "", entry.Array(), false);
  return Binding().ExtractMem(hwnd, CommandLine, buffer, bufferSize, nullptr, nullptr, writtenSize);
}

int TRar32::CheckArchive(const std::string& archiveName, int mode, int extraMode) {
  // The two modes are added together, not or-ed, before they reach the library.
  return Binding().CheckArchive(archiveName, mode + extraMode);
}

bool IsRarArchive(const std::string& fileName) {
  try {
    // Any exception, including one raised while loading the library, yields false.
    return driverkit::LibraryOpens(Binding(), ExpandFileName(fileName));
  } catch (...) {
    return false;
  }
}

namespace {
TArchiverType RarContentTest(const std::string& fileName) { return IsRarArchive(fileName) ? atRar : atNone; }

[[maybe_unused]] const bool Joined = (RegisterArchiverClass(atRar, &TRar32::Class),
                                      JoinReleaseArchiverDLL(TRar32::Class),
                                      RegisterContentTest(atRar, &RarContentTest), true);
}  // namespace
