/*
 * Handles BGA archives through a BGA library binding that is loaded on first use into Bga32Dll and
 * shared by every TBGA32. Listing uses the library's open, find and close calls on one handle.
 * Extraction, creation, removal and self-extractor requests each build a command line with
 * BuildCmdLine, keep it in CommandLine and pass it to Bga. Static initialisation registers the
 * class, its library release and a content test for atBga.
 */
#include "bga32.h"

#include "archivertypes.h"
#include "driverkit.h"
#include "pathutils.h"

TArchiverDll* Bga32Dll = nullptr;

namespace {
// "BGA 形式書庫"
const char* const KindName = "BGA \x8C`\x8E\xAE\x8F\x91\x8C\xC9";

// The first call loads the library; a failed load raises and keeps Bga32Dll null, so a later call
// retries.
TArchiverDll& Binding() { return driverkit::LoadBinding(Bga32Dll, KindName, "BGA32.DLL", "Bga"); }
}  // namespace

const TArchiverClass TBGA32::Class = ArchiverClassOf<TBGA32>("TBGA32");

TBGA32::TBGA32() : TArchiver(Class) {}

void TBGA32::LoadDll() { Binding(); }

void TBGA32::FreeDll() { driverkit::FreeBinding(Bga32Dll); }

HARC TBGA32::FindOpen(HWND hwnd, const std::string& archiveName, DWORD mode) {
  return Binding().OpenArchive(hwnd, ExpandFileName(archiveName), mode);
}

int TBGA32::FindFirst(HARC harc, TIndivisualInfo& info, const std::string& wildName) {
  return Binding().FindFirst(harc, wildName, info);
}

int TBGA32::FindNext(HARC harc, TIndivisualInfo& info) { return Binding().FindNext(harc, info); }

int TBGA32::FindClose(HARC harc) { return Binding().CloseArchive(harc); }

bool TBGA32::SetOwnerWindowEx(HWND hwnd, LPARCHIVERPROC proc) {
  OwnerWindow = hwnd;
  return Binding().SetOwnerWindowEx(hwnd, proc) != 0;
}

bool TBGA32::KillOwnerWindowEx(HWND hwnd) {
  bool result = Binding().KillOwnerWindowEx(hwnd) != 0;
  OwnerWindow = nullptr;
  return result;
}

std::string TBGA32::BuildCmdLine(const std::string& verb, const std::string& archiveName, const TArchiverOptions& o,
                                 const std::string& baseFolder, const TFileArray& files, bool useResFile) {
  TCmdOpt cmd;
  cmd.AddBolOpt("a", o.a > 0);
  // Exactly one of -n and -o is always added: o.c of 0 or below gives -n, anything above gives -o,
  // e.g. o.c = 2 gives -o.
  cmd.Add(o.c <= 0 ? "-n" : "-o");
  // An enabled callback forces i on regardless of o.n.
  cmd.AddBolOpt("i", o.n > 0 || CallBackEnabled());
  cmd.AddBolOpt("r", o.r > 0);
  // j is on when o.x is 0 or negative.
  cmd.AddBolOpt("j", o.x < 1);
  cmd.AddIntOpt("l", o.jm);
  cmd.Add(o.UserOptions);
  AddFileSpec1(cmd, archiveName, baseFolder);
  AddFileSpec2(cmd, o, useResFile, files);
  // The verb is prefixed straight to the switch text with nothing inserted here.
  return verb + cmd.Text();
}

int TBGA32::Bga(HWND hwnd, const std::string& cmdLine, std::string& output) {
  return driverkit::CallCommand(Binding(), hwnd, cmdLine, output);
}

int TBGA32::UnpackFiles(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                        const std::string& baseFolder, const TFileArray& files, bool useResFile, std::string& output) {
  CommandLine = BuildCmdLine("x", archiveName, options, baseFolder, files, useResFile);
  return Bga(hwnd, CommandLine, output);
}

int TBGA32::PackFiles(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                      const std::string& baseFolder, const TFileArray& files, bool useResFile, std::string& output) {
  CommandLine = BuildCmdLine("a", archiveName, options, baseFolder, files, useResFile);
  return Bga(hwnd, CommandLine, output);
}

int TBGA32::RemoveItems(HWND hwnd, const std::string& archiveName, TArchiverOptions& options, const std::string&,
                        const TFileArray& files, bool useResFile, std::string& output) {
  // The base folder argument is dropped; removal always passes an empty one.
  CommandLine = BuildCmdLine("d", archiveName, options, "", files, useResFile);
  return Bga(hwnd, CommandLine, output);
}

int TBGA32::MakeSfx(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                    const std::string& destFolder, std::string& output) {
  const char* none = nullptr;
  TVarRec rec(none);
  // The file list is a single null string entry, and destFolder goes where the base folder would.
  CommandLine = BuildCmdLine("s", archiveName, options, destFolder, TFileArray(&rec, 1), false);
  return Bga(hwnd, CommandLine, output);
}

int TBGA32::CheckArchive(const std::string& archiveName, int mode, int extraMode) {
  // Mode 2 is sent as 1 before extraMode is added, e.g. mode 2 with extraMode 0 sends 1, while
  // mode 3 sends 3.
  return Binding().CheckArchive(archiveName, (mode == 2 ? 1 : mode) + extraMode);
}

bool IsBgaArchive(const std::string& fileName) {
  try {
    TArchiverDll& dll = Binding();
    std::string path = ExpandFileName(fileName);
    // The existence test comes first, so a missing file returns false without an open attempt; a
    // library that will not load also gives false through the catch.
    return FileExists(path) && driverkit::LibraryOpens(dll, path);
  } catch (...) {
    return false;
  }
}

namespace {
TArchiverType BgaContentTest(const std::string& fileName) { return IsBgaArchive(fileName) ? atBga : atNone; }

// Runs the three registrations left to right at static initialisation.
[[maybe_unused]] const bool Joined = (RegisterArchiverClass(atBga, &TBGA32::Class),
                                      JoinReleaseArchiverDLL(TBGA32::Class),
                                      RegisterContentTest(atBga, &BgaContentTest), true);
}  // namespace
