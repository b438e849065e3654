/*
 * Drives the 7-Zip library. Listing goes through FindOpen, FindFirst, FindNext and FindClose,
 * while extraction, update and deletion build a command line in BuildCmdLine and pass it to
 * SevenZip. Every library call goes through Binding(), which works on the shared Szip32Dll pointer
 * that FreeDll releases. MakeSfx makes no library call: it finds a self-extractor module in the
 * folder recorded in the registry or else on the search path, and joins module, optional
 * configuration and archive into one .exe. Static initialization registers the class under at7z
 * and joins DLL release, but adds no content test.
 */
#include "szip32.h"

#include "archivertypes.h"
#include "driverkit.h"
#include "pathutils.h"
#include "registry.h"

TArchiverDll* Szip32Dll = nullptr;

const char* SfxModuleNames[5] = {"7z.sfx", "7zC.sfx", "7zCon.sfx", "7zS.sfx", "7zSD.sfx"};
const char* SfxConfigName = nullptr;
// MakeSfx writes SfxModuleNames[0] here when the value is null, so after its first call the choice
// stays set until a caller changes it.
const char* SfxModuleName = nullptr;

namespace {
// "7z 形式書庫"
const char* const KindName = "7z \x8C`\x8E\xAE\x8F\x91\x8C\xC9";
// "16bit SFX を作成することはできません。"
const char* const No16BitSfx =
    "16bit SFX \x82\xF0\x8D\xEC\x90\xAC\x82\xB7\x82\xE9\x82\xB1\x82\xC6\x82\xCD\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1"
    "\x81" "B";

TArchiverDll& Binding() { return driverkit::LoadBinding(Szip32Dll, KindName, "7-zip32.dll", "SevenZip"); }

// The folder the 7-Zip installation recorded, or empty.
std::string InstalledPath() {
  // Any registry error counts as no installation, which leaves MakeSfx searching only the standard
  // path.
  try {
    TRegistry registry(KEY_READ);
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!registry.OpenKeyReadOnly("SOFTWARE\\7-ZIP")) return std::string();
    return registry.ReadString("Path");
  } catch (...) {
    return std::string();
  }
}

// The module in `folder`, else on the search path; empty when neither has it.
std::string FindSfxModule(const std::string& folder, const std::string& name) {
  char path[512] = {};
  // SearchPathA returns the copied length without the terminator, or the needed size when the
  // buffer is too small. A 600-character path therefore gives n above 512, which is treated as not
  // found here and falls through to the search path.
  DWORD n = folder.empty() ? 0 : SearchPathA(folder.c_str(), name.c_str(), nullptr, sizeof path, path, nullptr);
  if (n > 0 && n < sizeof path) return std::string(path, n);
  return driverkit::FindOnSearchPath(name);
}
}  // namespace

const TArchiverClass TSevenZip32::Class = ArchiverClassOf<TSevenZip32>("TSevenZip32");

TSevenZip32::TSevenZip32() : TArchiver(Class) {}

void TSevenZip32::LoadDll() { Binding(); }

void TSevenZip32::FreeDll() { driverkit::FreeBinding(Szip32Dll); }

HARC TSevenZip32::FindOpen(HWND hwnd, const std::string& archiveName, DWORD mode) {
  return Binding().OpenArchive(hwnd, ExpandFileName(archiveName), mode);
}

int TSevenZip32::FindFirst(HARC harc, TIndivisualInfo& info, const std::string& wildName) {
  return Binding().FindFirst(harc, wildName, info);
}

int TSevenZip32::FindNext(HARC harc, TIndivisualInfo& info) { return Binding().FindNext(harc, info); }

int TSevenZip32::FindClose(HARC harc) { return Binding().CloseArchive(harc); }

bool TSevenZip32::SetOwnerWindowEx(HWND hwnd, LPARCHIVERPROC proc) {
  // The owner window is recorded before the library call and cleared after KillOwnerWindowEx,
  // whatever the library answered.
  OwnerWindow = hwnd;
  return Binding().SetOwnerWindowEx(hwnd, proc) != 0;
}

bool TSevenZip32::KillOwnerWindowEx(HWND hwnd) {
  bool result = Binding().KillOwnerWindowEx(hwnd) != 0;
  OwnerWindow = nullptr;
  return result;
}

std::string TSevenZip32::BuildCmdLine(const std::string& verb, const std::string& archiveName,
                                      const TArchiverOptions& o, const std::string& baseFolder,
                                      const TFileArray& files, bool useResFile) {
  TCmdOpt cmd;
  // Overwrite switches apply only to extraction and are tested in order, so m==2 wins over jn and
  // c. For example, m=0, jn=1, c=1 gives -aos.
  if (verb == "x") {
    if (o.m == 2)
      cmd.Add("-aou");
    else if (o.jn > 0)
      cmd.Add("-aos");
    else if (o.c > 0)
      cmd.Add("-aoa");
  }
  cmd.Add("-ms=off");
  if (o.n > 0) cmd.Add("-hide");
  // An r of zero gives -r-, an r of one adds neither switch, and any larger r gives -r.
  if (o.r == 0) cmd.Add("-r-");
  if (o.r > 1) cmd.Add("-r");
  cmd.AddPath1("w", o.w);
  if (o.y > 0) cmd.Add("-y");
  // The exclusion list travels to AddFList2 as a single TVarRec wrapping the string list, under
  // the x! prefix.
  TStringList& exclusions = const_cast<TStringList&>(o.jx);
  cmd.AddFList2("x!", TFileArray({TVarRec(static_cast<TObject*>(&exclusions))}));
  cmd.AddPath1("o", baseFolder);
  cmd.Add(o.UserOptions);
  cmd.AddFName1("", archiveName);
  AddFileSpec2(cmd, o, useResFile, files);
  // Only "x" with an x option of zero turns into "e", so UnpackFiles may send "e" while "u" and
  // "d" go through unchanged.
  return (verb == "x" && o.x == 0 ? std::string("e") : verb) + cmd.Text();
}

int TSevenZip32::SevenZip(HWND hwnd, const std::string& cmdLine, std::string& output) {
  return driverkit::CallCommand(Binding(), hwnd, cmdLine, output);
}

int TSevenZip32::UnpackFiles(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                             const std::string& baseFolder, const TFileArray& files, bool useResFile,
                             std::string& output) {
  CommandLine = BuildCmdLine("x", archiveName, options, baseFolder, files, useResFile);
  return SevenZip(hwnd, CommandLine, output);
}

int TSevenZip32::PackFiles(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                           const std::string& baseFolder, const TFileArray& files, bool useResFile,
                           std::string& output) {
  CommandLine = BuildCmdLine("u", archiveName, options, baseFolder, files, useResFile);
  return SevenZip(hwnd, CommandLine, output);
}

int TSevenZip32::RemoveItems(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                             const std::string&, const TFileArray& files, bool useResFile, std::string& output) {
  // Deletion ignores the base folder and passes an empty one.
  CommandLine = BuildCmdLine("d", archiveName, options, "", files, useResFile);
  return SevenZip(hwnd, CommandLine, output);
}

int TSevenZip32::MakeSfx(HWND, const std::string& archiveName, TArchiverOptions& options,
                         const std::string& destFolder, std::string&) {
  std::string installed = InstalledPath();
  if (!SfxModuleName) SfxModuleName = SfxModuleNames[0];
  // The 16-bit refusal comes after the registry read and the default module choice but before any
  // file search; a gw of zero or less always throws.
  if (options.gw <= 0) throw EArchiver(No16BitSfx);
  std::string module = FindSfxModule(installed, SfxModuleName);
  if (module.empty()) throw ESfxNoRequiredFile("7z", "", SfxModuleName);
  // The parts are joined in this order: module, configuration when one is named, then the archive.
  std::vector<std::string> parts{module};
  if (SfxConfigName) parts.push_back(SfxConfigName);
  parts.push_back(archiveName);
  driverkit::WriteJoinedFile(driverkit::SfxOutputName(archiveName, ".exe", destFolder), parts);
  // Nothing is written to output; failures throw instead of returning a code.
  return 0;
}

int TSevenZip32::CheckArchive(const std::string& archiveName, int mode, int extraMode) {
  // The two modes are added together before they reach the library.
  return Binding().CheckArchive(archiveName, mode + extraMode);
}

bool IsSevenZipArchive(const std::string& fileName) {
  // Any exception, including one raised while loading the library, yields false.
  try {
    return driverkit::LibraryOpens(Binding(), ExpandFileName(fileName));
  } catch (...) {
    return false;
  }
}

namespace {
// The component's detection does not ask this family; IsSevenZipArchive is for callers.
[[maybe_unused]] const bool Joined = (RegisterArchiverClass(at7z, &TSevenZip32::Class),
                                      JoinReleaseArchiverDLL(TSevenZip32::Class), true);
}  // namespace
