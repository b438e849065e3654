/*
 * Handles ARJ archives by reusing the LHA driver's command-line builder while sending every call
 * to the ARJ library's own binding. That binding is loaded on first use into Arj32Dll and shared
 * by all TArj32 objects. Listing runs FindOpen, FindFirst, FindNext and FindClose on one handle.
 * Extraction builds an "x" command with TLha32::BuildCmdLine and passes it to Arj. Packing,
 * removal, updating, self-extractors and extraction to memory call TArchiver's versions directly,
 * skipping TLha32's.
 */
#include "arj32.h"

#include "archivertypes.h"
#include "driverkit.h"
#include "pathutils.h"

TArchiverDll* Arj32Dll = nullptr;

namespace {
// "ARJ 形式書庫"
const char* const KindName = "ARJ \x8C`\x8E\xAE\x8F\x91\x8C\xC9";

// Loads the library on the first call and returns the same binding afterwards; a failed load
// raises and leaves Arj32Dll null, so the next call tries again.
TArchiverDll& Binding() { return driverkit::LoadBinding(Arj32Dll, KindName, "UNARJ32J.DLL", "Unarj"); }
}  // namespace

const TArchiverClass TArj32::Class = ArchiverClassOf<TArj32>("TArj32");

// Passes this class's record, not TLha32's, through TLha32's protected constructor.
TArj32::TArj32() : TLha32(Class) {}

void TArj32::LoadDll() { Binding(); }

void TArj32::FreeDll() { driverkit::FreeBinding(Arj32Dll); }

HARC TArj32::FindOpen(HWND hwnd, const std::string& archiveName, DWORD mode) {
  return Binding().OpenArchive(hwnd, ExpandFileName(archiveName), mode);
}

int TArj32::FindFirst(HARC harc, TIndivisualInfo& info, const std::string& wildName) {
  return Binding().FindFirst(harc, wildName, info);
}

int TArj32::FindNext(HARC harc, TIndivisualInfo& info) { return Binding().FindNext(harc, info); }

int TArj32::FindClose(HARC harc) { return Binding().CloseArchive(harc); }

int TArj32::Arj(HWND hwnd, const std::string& cmdLine, std::string& output) {
  return driverkit::CallCommand(Binding(), hwnd, cmdLine, output);
}

int TArj32::UnpackFiles(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                        const std::string& baseFolder, const TFileArray& files, bool useResFile, std::string& output) {
  // BuildCmdLine is TLha32's, so ARJ extraction also raises EAssertionFailed when jso or jse is
  // unset (-1).
  CommandLine = BuildCmdLine("x", archiveName, options, baseFolder, files, useResFile);
  return Arj(hwnd, CommandLine, output);
}

// The base class's refusals.
int TArj32::PackFiles(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                      const std::string& baseFolder, const TFileArray& files, bool useResFile, std::string& output) {
  return TArchiver::PackFiles(hwnd, archiveName, options, baseFolder, files, useResFile, output);
}

int TArj32::RemoveItems(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                        const std::string& baseFolder, const TFileArray& files, bool useResFile, std::string& output) {
  return TArchiver::RemoveItems(hwnd, archiveName, options, baseFolder, files, useResFile, output);
}

int TArj32::UpdateArchive(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                          const std::string& baseFolder, const TFileArray& files, bool useResFile,
                          std::string& output) {
  return TArchiver::UpdateArchive(hwnd, archiveName, options, baseFolder, files, useResFile, output);
}

int TArj32::MakeSfx(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                    const std::string& destFolder, std::string& output) {
  return TArchiver::MakeSfx(hwnd, archiveName, options, destFolder, output);
}

int TArj32::UnpackToMem(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                        const std::string& entryName, LPBYTE buffer, DWORD bufferSize, DWORD* writtenSize) {
  return TArchiver::UnpackToMem(hwnd, archiveName, options, entryName, buffer, bufferSize, writtenSize);
}

int TArj32::CheckArchive(const std::string& archiveName, int mode, int extraMode) {
  // The two modes are summed before the call, e.g. mode 1 with extraMode 0 sends 1.
  return Binding().CheckArchive(archiveName, mode + extraMode);
}

bool TArj32::SetOwnerWindowEx(HWND hwnd, LPARCHIVERPROC proc) {
  // Recorded before the library call, so OwnerWindow holds hwnd even when the library reports
  // failure.
  OwnerWindow = hwnd;
  return Binding().SetOwnerWindowEx(hwnd, proc) != 0;
}

bool TArj32::KillOwnerWindowEx(HWND hwnd) {
  bool result = Binding().KillOwnerWindowEx(hwnd) != 0;
  // Cleared whatever the library returned.
  OwnerWindow = nullptr;
  return result;
}

bool IsArjArchive(const std::string& fileName) {
  try {
    // Binding() sits inside the try, so a library that cannot load yields false instead of
    // raising.
    return driverkit::LibraryOpens(Binding(), ExpandFileName(fileName));
  } catch (...) {
    return false;
  }
}

namespace {
TArchiverType ArjContentTest(const std::string& fileName) { return IsArjArchive(fileName) ? atArj : atNone; }

// The comma operators run the three registrations left to right during static initialisation; the
// true only gives the constant a value.
[[maybe_unused]] const bool Joined = (RegisterArchiverClass(atArj, &TArj32::Class),
                                      JoinReleaseArchiverDLL(TArj32::Class),
                                      RegisterContentTest(atArj, &ArjContentTest), true);
}  // namespace
