/*
 * Serves three classes with one tar library binding, Tar32Dll. TTar32 handles plain tar, while
 * TTgz32 and TBZ232 only pass their own Class to the protected constructor. BuildCmdLine compares
 * ClassType() with each subclass's Class to add the gzip or bzip2 switch, and MakeSfx uses the
 * same test to refuse bzip2. Listing forwards to the library, and extraction, creation and memory
 * extraction build a command line and hand it over. Static initialization registers all three
 * classes, one content test under atTar (IsTarArchive, which can answer any of the three types)
 * and a single DLL release through TTar32::Class.
 */
#include "tar32.h"

#include "archivertypes.h"
#include "driverkit.h"
#include "pathutils.h"

TArchiverDll* Tar32Dll = nullptr;

namespace {
// "tar/tgz/taz/bz2 形式書庫"
const char* const KindName = "tar/tgz/taz/bz2 \x8C`\x8E\xAE\x8F\x91\x8C\xC9";
// "BZ2 形式書庫は自己解凍形式にできません。"
const char* const NoBz2Sfx =
    "BZ2 \x8C`\x8E\xAE\x8F\x91\x8C\xC9\x82\xCD\x8E\xA9\x8C\xC8\x89\xF0\x93\x80\x8C`\x8E\xAE\x82\xC9\x82\xC5\x82\xAB"
    "\x82\xDC\x82\xB9\x82\xF1\x81" "B";

// Every library call goes through here, whichever of the three classes the object is.
TArchiverDll& Binding() { return driverkit::LoadBinding(Tar32Dll, KindName, "TAR32.DLL", "Tar"); }
}  // namespace

const TArchiverClass TTar32::Class = ArchiverClassOf<TTar32>("TTar32");
const TArchiverClass TTgz32::Class = ArchiverClassOf<TTgz32>("TTgz32");
const TArchiverClass TBZ232::Class = ArchiverClassOf<TBZ232>("TBZ232");

TTar32::TTar32() : TArchiver(Class) {}
// Lets a subclass supply its own class record, so that ClassType() afterwards identifies the
// variant.
TTar32::TTar32(const TArchiverClass& cls) : TArchiver(cls) {}
TTgz32::TTgz32() : TTar32(Class) {}
TBZ232::TBZ232() : TTar32(Class) {}

void TTar32::LoadDll() { Binding(); }

void TTar32::FreeDll() { driverkit::FreeBinding(Tar32Dll); }

HARC TTar32::FindOpen(HWND hwnd, const std::string& archiveName, DWORD mode) {
  return Binding().OpenArchive(hwnd, ExpandFileName(archiveName), mode);
}

int TTar32::FindFirst(HARC harc, TIndivisualInfo& info, const std::string& wildName) {
  return Binding().FindFirst(harc, wildName, info);
}

int TTar32::FindNext(HARC harc, TIndivisualInfo& info) { return Binding().FindNext(harc, info); }

int TTar32::FindClose(HARC harc) { return Binding().CloseArchive(harc); }

std::string TTar32::BuildCmdLine(const std::string& verb, const std::string& archiveName, const TArchiverOptions& o,
                                 const std::string& baseFolder, const TFileArray& files, bool useResFile) {
  TCmdOpt cmd;
  cmd.Format = cfOuter;
  // An a above zero adds -AH, an a of zero adds -I, and a negative a adds neither.
  if (o.a > 0) cmd.Add("-AH");
  if (o.a == 0) cmd.Add("-I");
  // The dialog switch is added only when no callback is enabled and n is positive.
  if (!CallBackEnabled() && o.n > 0) cmd.Add("--display-dialog=0");
  if (o.o > 0) cmd.Add("-g");
  // The p and x options always go through AddIntOpt under these prefixes.
  cmd.AddIntOpt("-check-all-path=", o.p);
  cmd.AddIntOpt("-use-directory=", o.x);
  // The test compares the class record by address, so plain TTar32 gets no compression switch. For
  // example, jm=9 on a TTgz32 goes to AddIntOpt("z", 9), while jm=0 gives -z.
  if (&ClassType() == &TTgz32::Class) {
    if (o.jm > 0)
      cmd.AddIntOpt("z", o.jm);
    else
      cmd.Add("-z");
  } else if (&ClassType() == &TBZ232::Class) {
    if (o.jm > 0)
      cmd.AddIntOpt("B", o.jm);
    else
      cmd.Add("-B");
  }
  cmd.Add(o.UserOptions);
  // An empty archive name or base folder is left out, as in UnpackToMem, which passes no base
  // folder.
  if (!archiveName.empty()) cmd.AddFName1("f", archiveName);
  if (!baseFolder.empty()) cmd.AddPath1("o", baseFolder);
  AddFileSpec2(cmd, o, useResFile, files);
  return verb + cmd.Text();
}

int TTar32::tar(HWND hwnd, const std::string& cmdLine, std::string& output) {
  return driverkit::CallCommand(Binding(), hwnd, cmdLine, output);
}

int TTar32::UnpackFiles(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                        const std::string& baseFolder, const TFileArray& files, bool useResFile, std::string& output) {
  // Extraction uses the verb "x" and creation uses "c"; the built line stays in CommandLine.
  CommandLine = BuildCmdLine("x", archiveName, options, baseFolder, files, useResFile);
  return tar(hwnd, CommandLine, output);
}

int TTar32::PackFiles(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                      const std::string& baseFolder, const TFileArray& files, bool useResFile, std::string& output) {
  CommandLine = BuildCmdLine("c", archiveName, options, baseFolder, files, useResFile);
  return tar(hwnd, CommandLine, output);
}

int TTar32::MakeSfx(HWND, const std::string& archiveName, TArchiverOptions&, const std::string& destFolder,
                    std::string&) {
  // Bzip2 is refused before any file search, while tar and gzip go on to look for the stub on the
  // search path.
  if (&ClassType() == &TBZ232::Class) throw EArchiver(NoBz2Sfx);
  std::string stub = driverkit::FindOnSearchPath("kmtarsef.exe");
  if (stub.empty()) throw ESfxNoRequiredFile("tar/tgz", "", "kmtarsef.exe");
  // The stub comes first and the archive follows, into the archive's name with ".EXE" (or in
  // destFolder).
  driverkit::WriteJoinedFile(driverkit::SfxOutputName(archiveName, ".EXE", destFolder), {stub, archiveName});
  return 0;
}

int TTar32::UnpackToMem(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                        const std::string& entryName, LPBYTE buffer, DWORD bufferSize, DWORD* writtenSize) {
  // The entry becomes a one-name file array, sent with an empty verb, no base folder and no
  // response file.
  driverkit::OneName entry(entryName);
  CommandLine = BuildCmdLine("", archiveName, options, "", entry.Array(), false);
  return Binding().ExtractMem(hwnd, CommandLine, buffer, bufferSize, nullptr, nullptr, writtenSize);
}

int TTar32::CheckArchive(const std::string& archiveName, int mode, int extraMode) {
  // The two modes are added together before they reach the library.
  return Binding().CheckArchive(archiveName, mode + extraMode);
}

bool TTar32::SetOwnerWindowEx(HWND hwnd, LPARCHIVERPROC proc) {
  // The owner window is recorded before the library call and cleared after KillOwnerWindowEx,
  // whatever the result.
  OwnerWindow = hwnd;
  return Binding().SetOwnerWindowEx(hwnd, proc) != 0;
}

bool TTar32::KillOwnerWindowEx(HWND hwnd) {
  bool result = Binding().KillOwnerWindowEx(hwnd) != 0;
  OwnerWindow = nullptr;
  return result;
}

TArchiverType IsTarArchive(const std::string& fileName) {
  try {
    // The library's number is mapped case by case: 1 gives atTar, 2 to 5 give atTgz, 6 and 7 give
    // atBZ2, and any other value, or an exception, gives atNone.
    switch (Binding().GetArchiveType(fileName)) {
      case 1:
        return atTar;
      case 2:
      case 3:
      case 4:
      case 5:
        return atTgz;
      case 6:
      case 7:
        return atBZ2;
      default:
        return atNone;
    }
  } catch (...) {
    return atNone;
  }
}

namespace {
[[maybe_unused]] const bool Joined = (RegisterArchiverClass(atTar, &TTar32::Class),
                                      RegisterArchiverClass(atTgz, &TTgz32::Class),
                                      RegisterArchiverClass(atBZ2, &TBZ232::Class),
                                      JoinReleaseArchiverDLL(TTar32::Class),
                                      RegisterContentTest(atTar, &IsTarArchive), true);
}  // namespace
