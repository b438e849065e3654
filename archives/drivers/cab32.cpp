/*
 * Handles CAB archives through a CAB library binding loaded on first use into Cab32Dll and shared
 * by every TCab32. Listing uses one handle from FindOpen through FindClose. Extraction, creation
 * and self-extractor requests build a dash-prefixed verb with BuildCmdLine and run it through Cab.
 * Extraction to memory sends a line with an empty verb to the library's memory entry. Static
 * initialisation registers the class, its library release and the atCab content test.
 */
#include "cab32.h"

#include "archivertypes.h"
#include "driverkit.h"
#include "pathutils.h"

TArchiverDll* Cab32Dll = nullptr;

namespace {
// "CAB 形式書庫"
const char* const KindName = "CAB \x8C`\x8E\xAE\x8F\x91\x8C\xC9";

// The first call loads the library; a failed load raises and leaves Cab32Dll null.
TArchiverDll& Binding() { return driverkit::LoadBinding(Cab32Dll, KindName, "CAB32.DLL", "Cab"); }
}  // namespace

const TArchiverClass TCab32::Class = ArchiverClassOf<TCab32>("TCab32");

TCab32::TCab32() : TArchiver(Class) {}

void TCab32::LoadDll() { Binding(); }

void TCab32::FreeDll() { driverkit::FreeBinding(Cab32Dll); }

HARC TCab32::FindOpen(HWND hwnd, const std::string& archiveName, DWORD mode) {
  return Binding().OpenArchive(hwnd, ExpandFileName(archiveName), mode);
}

int TCab32::FindFirst(HARC harc, TIndivisualInfo& info, const std::string& wildName) {
  return Binding().FindFirst(harc, wildName, info);
}

int TCab32::FindNext(HARC harc, TIndivisualInfo& info) { return Binding().FindNext(harc, info); }

int TCab32::FindClose(HARC harc) { return Binding().CloseArchive(harc); }

std::string TCab32::BuildCmdLine(const std::string& verb, const std::string& archiveName, const TArchiverOptions& o,
                                 const std::string& baseFolder, const TFileArray& files, bool useResFile) {
  TCmdOpt cmd;
  // -o is added only when o.c is exactly 1; e.g. o.c = 2 adds nothing.
  if (o.c == 1) cmd.Add("-o");
  // An enabled callback adds -i even when o.n is 0.
  if (o.n > 0 || CallBackEnabled()) cmd.Add("-i");
  if (o.r > 0) cmd.Add("-r");
  // The h switch carries o.w as a path.
  cmd.AddPath1("h", o.w);
  // -j is added only when o.x is exactly 0, and -q for any o.ji above 0.
  if (o.x == 0) cmd.Add("-j");
  if (o.ji > 0) cmd.Add("-q");
  cmd.Add(o.UserOptions);
  AddFileSpec1(cmd, archiveName, baseFolder);
  AddFileSpec2(cmd, o, useResFile, files);
  return verb + cmd.Text();
}

int TCab32::Cab(HWND hwnd, const std::string& cmdLine, std::string& output) {
  return driverkit::CallCommand(Binding(), hwnd, cmdLine, output);
}

int TCab32::UnpackFiles(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                        const std::string& baseFolder, const TFileArray& files, bool useResFile, std::string& output) {
  // Among the command-building calls here, only extraction expands the archive name first.
  CommandLine = BuildCmdLine("-x", ExpandFileName(archiveName), options, baseFolder, files, useResFile);
  return Cab(hwnd, CommandLine, output);
}

int TCab32::PackFiles(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                      const std::string& baseFolder, const TFileArray& files, bool useResFile, std::string& output) {
  CommandLine = BuildCmdLine("-a", archiveName, options, baseFolder, files, useResFile);
  return Cab(hwnd, CommandLine, output);
}

int TCab32::MakeSfx(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                    const std::string& destFolder, std::string& output) {
  const char* none = nullptr;
  TVarRec rec(none);
  // The file list is a single null string entry, and destFolder goes where the base folder would.
  CommandLine = BuildCmdLine("-f", archiveName, options, destFolder, TFileArray(&rec, 1), false);
  return Cab(hwnd, CommandLine, output);
}

int TCab32::UnpackToMem(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                        const std::string& entryName, LPBYTE buffer, DWORD bufferSize, DWORD* writtenSize) {
  driverkit::OneName entry(entryName);
  // entry keeps the name alive while its one-element list is used; the verb and the base folder
  // are empty.
  CommandLine = BuildCmdLine("", archiveName, options, "", entry.Array(), false);
  // The two null arguments are passed unchanged; writtenSize receives whatever the library
  // reports.
  return Binding().ExtractMem(hwnd, CommandLine, buffer, bufferSize, nullptr, nullptr, writtenSize);
}

int TCab32::CheckArchive(const std::string& archiveName, int mode, int extraMode) {
  return Binding().CheckArchive(archiveName, mode + extraMode);
}

bool TCab32::SetOwnerWindowEx(HWND hwnd, LPARCHIVERPROC proc) {
  // Recorded before the call, so it stays set even if the library reports failure;
  // KillOwnerWindowEx clears it after the call regardless of the result.
  OwnerWindow = hwnd;
  return Binding().SetOwnerWindowEx(hwnd, proc) != 0;
}

bool TCab32::KillOwnerWindowEx(HWND hwnd) {
  bool result = Binding().KillOwnerWindowEx(hwnd) != 0;
  OwnerWindow = nullptr;
  return result;
}

bool IsCabArchive(const std::string& fileName) {
  try {
    // A load failure or any exception from the probe yields false.
    return driverkit::LibraryOpens(Binding(), ExpandFileName(fileName));
  } catch (...) {
    return false;
  }
}

namespace {
TArchiverType CabContentTest(const std::string& fileName) { return IsCabArchive(fileName) ? atCab : atNone; }

[[maybe_unused]] const bool Joined = (RegisterArchiverClass(atCab, &TCab32::Class),
                                      JoinReleaseArchiverDLL(TCab32::Class),
                                      RegisterContentTest(atCab, &CabContentTest), true);
}  // namespace
