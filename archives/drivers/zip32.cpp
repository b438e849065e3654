/*
 * Binds the three ZIP libraries on demand and maps each archiver operation onto whichever of them
 * exports the needed entry. TZipDll resolves an entry the first time it is used by searching the
 * loaded modules in an order chosen for that operation, then keeps it in its slot. Every TZip32
 * method goes through Binding(), which creates the shared ZipDll on first use and retries loading
 * any library still missing. Command lines are built from the options, with names rewritten by
 * ZipNameFilter for UNZIP32 and ZIP32J. The class and its content test are registered during
 * static initialization.
 */
#include "zip32.h"

#include "archivertypes.h"
#include "driverkit.h"
#include "pathutils.h"

// Created by Binding and deleted by TZip32::FreeDll, which also resets it to null.
TZipDll* ZipDll = nullptr;

namespace {
const char* const UnzipName = "UNZIP32.DLL";
const char* const ZipName = "ZIP32J.DLL";
const char* const LMZipName = "LMZIP32.DLL";

// " のエントリが DLL に見つかりませんでした。"
const char* const EntryMissingTail =
    " \x82\xCC\x83G\x83\x93\x83g\x83\x8A\x82\xAA DLL \x82\xC9\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1"
    "\x82\xC5\x82\xB5\x82\xBD\x81" "B";
// "ZIP 形式書庫の解凍には UNZIP32.DLL または LMZIP32.DLL が必要です。"
const char* const NeedUnzip =
    "ZIP \x8C`\x8E\xAE\x8F\x91\x8C\xC9\x82\xCC\x89\xF0\x93\x80\x82\xC9\x82\xCD UNZIP32.DLL \x82\xDC\x82\xBD\x82\xCD "
    "LMZIP32.DLL \x82\xAA\x95K\x97v\x82\xC5\x82\xB7\x81" "B";
// "ZIP 形式書庫の作成には ZIP32J.DLL または LMZIP32.DLL が必要です。"
const char* const NeedZip =
    "ZIP \x8C`\x8E\xAE\x8F\x91\x8C\xC9\x82\xCC\x8D\xEC\x90\xAC\x82\xC9\x82\xCD ZIP32J.DLL \x82\xDC\x82\xBD\x82\xCD "
    "LMZIP32.DLL \x82\xAA\x95K\x97v\x82\xC5\x82\xB7\x81" "B";

// Goes through a plain function pointer type so that the FARPROC converts to the entry's own
// signature.
template <class Proc>
Proc As(FARPROC slot) {
  return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(slot));
}

// A failed load leaves the handle null, so the next call tries again.
void LoadOnce(HMODULE& module, const char* name) {
  if (!module) module = LoadLibraryA(name);
}

void FreeOnce(HMODULE& module) {
  if (module) FreeLibrary(module);
  module = nullptr;
}

// Each call retries every library not yet loaded, so one that appears later is still picked up. A
// missing library does not raise here.
TZipDll& Binding() {
  if (!ZipDll) ZipDll = new TZipDll();
  ZipDll->LoadDll();
  return *ZipDll;
}
}  // namespace

// ---- TZipDll

namespace {
using Slot = HMODULE TZipDll::*;
// Creating prefers ZIP32J and falls back to LMZIP32. Extracting prefers UNZIP32 and falls back to
// LMZIP32.
constexpr Slot ZipOrder[] = {&TZipDll::ZipModule, &TZipDll::LMZipModule};
constexpr Slot UnZipOrder[] = {&TZipDll::UnzipModule, &TZipDll::LMZipModule};
// Listing entries: LMZIP32 first.
constexpr Slot ListOrder[] = {&TZipDll::LMZipModule, &TZipDll::ZipModule, &TZipDll::UnzipModule};
// Checks and extraction to memory: UNZIP32 first.
constexpr Slot CheckOrder[] = {&TZipDll::UnzipModule, &TZipDll::LMZipModule, &TZipDll::ZipModule};
}  // namespace

// Runs when TZip32::FreeDll deletes the binding. It unloads the libraries and drops the cached
// entries.
TZipDll::~TZipDll() { TZipDll::FreeDll(); }

void TZipDll::LoadDll() {
  LoadOnce(UnzipModule, UnzipName);
  LoadOnce(ZipModule, ZipName);
  LoadOnce(LMZipModule, LMZipName);
}

// The two command entries are cleared here so that the next call resolves them again from freshly
// loaded modules. The base class then releases its own part.
void TZipDll::FreeDll() {
  FreeOnce(UnzipModule);
  FreeOnce(LMZipModule);
  FreeOnce(ZipModule);
  ZipProc = nullptr;
  UnZipProc = nullptr;
  TCustomArchiverDll::FreeDll();
}

// An entry already cached returns true without searching. For LMZIP32 the third character is
// lowered, so "UnZipFindFirst" is looked up as "UnzipFindFirst" and "UnZip" as "Unzip". "Zip"
// stays as it is because its third character is 'p'. When no module has the entry, the slot stays
// null: an optional entry gives false, and a required one raises with the name at the front of the
// message.
bool TZipDll::Find(FARPROC& slot, const char* name, std::span<const ModuleSlot> order, bool required) {
  if (slot) return true;
  for (ModuleSlot member : order) {
    HMODULE module = this->*member;
    if (!module) continue;
    std::string lookup = name;
    if (member == &TZipDll::LMZipModule && lookup.size() > 2 && lookup[2] == 'Z') lookup[2] = 'z';
    slot = GetProcAddress(module, lookup.c_str());
    if (slot) return true;
  }
  if (!required) return false;
  EEntryNotFound error(std::string(), name);
  error.SetMessage(name + std::string(EntryMissingTail));
  throw error;
}

// The output buffer is the caller's, at the caller's size. A size of zero passes null, so the
// library returns no text.
int TZipDll::CallZip(HWND hwnd, const std::string& cmdLine, char* output, DWORD outputSize) {
  LoadDll();
  Find(ZipProc, "Zip", ZipOrder, true);
  return As<TArchiverMainProc>(ZipProc)(hwnd, cmdLine.c_str(), outputSize == 0 ? nullptr : output, outputSize);
}

int TZipDll::CallUnZip(HWND hwnd, const std::string& cmdLine, char* output, DWORD outputSize) {
  LoadDll();
  Find(UnZipProc, "UnZip", UnZipOrder, true);
  return As<TArchiverMainProc>(UnZipProc)(hwnd, cmdLine.c_str(), outputSize == 0 ? nullptr : output, outputSize);
}


// Listing entries are taken from LMZIP32 first, then ZIP32J, then UNZIP32. The call is then
// forwarded through the base class with the resolved slot.
HARC TZipDll::OpenArchive(HWND hwnd, const std::string& fileName, DWORD mode) {
  LoadDll();
  Find(FOpenArchive, "UnZipOpenArchive", ListOrder, true);
  return TCustomArchiverDll::OpenArchive(hwnd, fileName, mode);
}

int TZipDll::CloseArchive(HARC harc) {
  LoadDll();
  Find(FCloseArchive, "UnZipCloseArchive", ListOrder, true);
  return TCustomArchiverDll::CloseArchive(harc);
}

int TZipDll::FindFirst(HARC harc, const std::string& wildName, TIndivisualInfo& info) {
  LoadDll();
  Find(FFindFirst, "UnZipFindFirst", ListOrder, true);
  return TCustomArchiverDll::FindFirst(harc, wildName, info);
}

int TZipDll::FindNext(HARC harc, TIndivisualInfo& info) {
  Find(FFindNext, "UnZipFindNext", ListOrder, true);
  return TCustomArchiverDll::FindNext(harc, info);
}

// The three time entries are optional. When no module has one, its slot stays null for the base
// call.
BOOL TZipDll::GetWriteTimeEx(HARC harc, FILETIME& time) {
  Find(FGetWriteTimeEx, "UnzipGetWriteTimeEx", ListOrder, false);
  return TCustomArchiverDll::GetWriteTimeEx(harc, time);
}

BOOL TZipDll::GetCreateTimeEx(HARC harc, FILETIME& time) {
  Find(FGetCreateTimeEx, "UnZipGetCreateTimeEx", ListOrder, false);
  return TCustomArchiverDll::GetCreateTimeEx(harc, time);
}

BOOL TZipDll::GetAccessTimeEx(HARC harc, FILETIME& time) {
  Find(FGetAccessTimeEx, "UnZipGetAccessTimeEx", ListOrder, false);
  return TCustomArchiverDll::GetAccessTimeEx(harc, time);
}

// Checks resolve from UNZIP32 first.
BOOL TZipDll::CheckArchive(const std::string& fileName, int mode) {
  LoadDll();
  Find(FCheckArchive, "UnZipCheckArchive", CheckOrder, true);
  return TCustomArchiverDll::CheckArchive(fileName, mode);
}

int TZipDll::ExtractMem(HWND hwnd, const std::string& cmdLine, LPBYTE buffer, DWORD size, int32_t* time,
                        LPWORD attr, LPDWORD writeSize) {
  Find(FExtractMem, "UnZipExtractMem", CheckOrder, true);
  return TCustomArchiverDll::ExtractMem(hwnd, cmdLine, buffer, size, time, attr, writeSize);
}

// Both owner-window entries are looked up in UNZIP32's module only, not through Find's search
// order.
BOOL TZipDll::SetOwnerWindowEx(HWND hwnd, LPARCHIVERPROC proc) {
  GetProcAddr(FSetOwnerWindowEx, UnzipModule, "UnZipSetOwnerWindowEx", true);
  return TCustomArchiverDll::SetOwnerWindowEx(hwnd, proc);
}

BOOL TZipDll::KillOwnerWindowEx(HWND hwnd) {
  GetProcAddr(FKillOwnerWindowEx, UnzipModule, "UnZipKillOwnerWindowEx", true);
  return TCustomArchiverDll::KillOwnerWindowEx(hwnd);
}

// ---- the name filter

void ZipNameFilter(const std::string& fileName, std::string& filtered) {
  // For example, "-a\[b]" becomes "[-]a/[[]b]". Only a '-' in the first position is wrapped. A
  // lead byte that is the last byte of the name is copied by itself.
  filtered.clear();
  size_t i = 0;
  if (!fileName.empty() && fileName[0] == '-') {
    filtered = "[-]";
    i = 1;
  }
  for (; i < fileName.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(fileName[i]);
    // The second byte of a double-byte character may be 0x5C or 0x5B; it is not a separator
    // nor a bracket, and rewriting it would change the character.
    if (IsDBCSLeadByte(c) && i + 1 < fileName.size()) {
      filtered += fileName.substr(i, 2);
      ++i;
    } else if (c == '\\') {
      filtered += '/';
    } else if (c == '[') {
      filtered += "[[]";
    } else {
      filtered += static_cast<char>(c);
    }
  }
}

// ---- TZip32

const TArchiverClass TZip32::Class = ArchiverClassOf<TZip32>("TZip32");

TZip32::TZip32() : TArchiver(Class) {}

// Creates the binding if needed and loads the libraries.
void TZip32::LoadDll() { Binding(); }

// The global is cleared before the delete, so the next Binding builds a new object and loads the
// libraries again.
void TZip32::FreeDll() {
  TZipDll* dll = ZipDll;
  ZipDll = nullptr;
  delete dll;
}

// The library is given the full path.
HARC TZip32::FindOpen(HWND hwnd, const std::string& archiveName, DWORD mode) {
  return Binding().OpenArchive(hwnd, ExpandFileName(archiveName), mode);
}

int TZip32::FindFirst(HARC harc, TIndivisualInfo& info, const std::string& wildName) {
  return Binding().FindFirst(harc, wildName, info);
}

int TZip32::FindNext(HARC harc, TIndivisualInfo& info) { return Binding().FindNext(harc, info); }

int TZip32::FindClose(HARC harc) { return Binding().CloseArchive(harc); }

// The verb goes straight in front of the switch text. UnpackToMem passes an empty one. Names added
// by the file specs go through ZipNameFilter. User options come after the generated switches.
std::string TZip32::BuildUnZipCmd(const std::string& verb, const std::string& archiveName, const TArchiverOptions& o,
                                  const std::string& baseFolder, const TFileArray& files, bool useResFile) {
  TCmdOpt cmd;
  cmd.Filter = &ZipNameFilter;
  if (o.c == 1) cmd.Add("-o");
  if (o.n > 0 || CallBackEnabled()) cmd.Add("--i");
  if (o.x == 0) cmd.Add("-j");
  cmd.Add(o.UserOptions);
  AddFileSpec1(cmd, archiveName, baseFolder);
  AddFileSpec2(cmd, o, useResFile, files);
  return verb + cmd.Text();
}

// The a option maps as follows: 0 gives "-D", 1 gives "-S -D", and 2 or more gives "-S". An n
// above 0 adds both "-q" and "-o".
std::string TZip32::BuildZipCmd(const std::string& verb, const std::string& archiveName, const TArchiverOptions& o,
                                const std::string& baseFolder, const TFileArray& files, bool useResFile) {
  TCmdOpt cmd;
  cmd.Filter = &ZipNameFilter;
  if (o.a > 0) cmd.Add("-S");
  if (o.a < 2) cmd.Add("-D");
  if (o.l > 0) cmd.Add("-v");
  if (o.n > 0) cmd.Add("-q");
  if (o.r > 0) cmd.Add("-r");
  if (o.n > 0) cmd.Add("-o");
  if (o.u > 0) cmd.Add("-u");
  if (o.x == 0) cmd.Add("-j");
  if (o.jc > 0) cmd.Add("-FF");
  if (o.ji > 0) cmd.Add("-k");
  cmd.AddIntOpt("", o.jm);
  if (o.gd > 0) cmd.Add("-J");
  cmd.Add(o.UserOptions);
  AddFileSpec1(cmd, archiveName, baseFolder);
  AddFileSpec2(cmd, o, useResFile, files);
  return verb + cmd.Text();
}

// There is no name filter here, so names reach LMZIP32 exactly as given.
std::string TZip32::BuildLMZipCmd(const std::string& verb, const std::string& archiveName, const TArchiverOptions& o,
                                  const std::string& baseFolder, const TFileArray& files, bool useResFile) {
  TCmdOpt cmd;
  if (o.c == 1) cmd.Add("-o");
  if (o.x == 0) cmd.Add("-j");
  cmd.Add(o.UserOptions);
  AddFileSpec1(cmd, archiveName, baseFolder);
  AddFileSpec2(cmd, o, useResFile, files);
  return verb + cmd.Text();
}

// The library's text goes into the string's existing storage. Its current size is the capacity.
int TZip32::Unzip(HWND hwnd, const std::string& cmdLine, std::string& output) {
  return Binding().CallUnZip(hwnd, cmdLine, output.data(), static_cast<DWORD>(output.size()));
}

int TZip32::Zip(HWND hwnd, const std::string& cmdLine, std::string& output) {
  return Binding().CallZip(hwnd, cmdLine, output.data(), static_cast<DWORD>(output.size()));
}

// Extraction needs UNZIP32 or LMZIP32. Without either, the call raises before any command line is
// built.
int TZip32::UnpackFiles(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                        const std::string& baseFolder, const TFileArray& files, bool useResFile, std::string& output) {
  TZipDll& dll = Binding();
  if (!dll.UnzipModule && !dll.LMZipModule) throw EArchiver(NeedUnzip);
  CommandLine = BuildUnZipCmd("-x", archiveName, options, baseFolder, files, useResFile);
  return Unzip(hwnd, CommandLine, output);
}

// ZIP32J is preferred. With only LMZIP32, the command uses "-ru" without a base folder, and any
// existing archive is deleted first so that it is rebuilt from the list. A failed delete is
// ignored.
int TZip32::PackFiles(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                      const std::string& baseFolder, const TFileArray& files, bool useResFile, std::string& output) {
  TZipDll& dll = Binding();
  if (dll.ZipModule) {
    CommandLine = BuildZipCmd("", archiveName, options, baseFolder, files, useResFile);
  } else if (dll.LMZipModule) {
    CommandLine = BuildLMZipCmd("-ru", archiveName, options, "", files, useResFile);
    DeleteFileA(archiveName.c_str());
  } else {
    throw EArchiver(NeedZip);
  }
  return Zip(hwnd, CommandLine, output);
}

// The base folder is not used. CallZip still falls back to LMZIP32 when ZIP32J is not loaded.
int TZip32::RemoveItems(HWND hwnd, const std::string& archiveName, TArchiverOptions& options, const std::string&,
                        const TFileArray& files, bool useResFile, std::string& output) {
  CommandLine = BuildZipCmd("-d", archiveName, options, "", files, useResFile);
  return Zip(hwnd, CommandLine, output);
}

int TZip32::UpdateArchive(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                          const std::string& baseFolder, const TFileArray& files, bool useResFile,
                          std::string& output) {
  CommandLine = BuildZipCmd("-f", archiveName, options, baseFolder, files, useResFile);
  return Zip(hwnd, CommandLine, output);
}

// Only ZIP32J is accepted. A gw above 0 picks the Win32 GUI stub and otherwise the DOS one; a stub
// missing from the search path raises with its kind and name.
int TZip32::MakeSfx(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                    const std::string& destFolder, std::string& output) {
  if (!Binding().ZipModule) throw ESfxNoRequiredFile("zip", "", ZipName);
  const bool win32 = options.gw > 0;
  const char* stubName = win32 ? "sfx32gui.dat" : "sfx16.dat";
  std::string stub = driverkit::FindOnSearchPath(stubName);
  if (stub.empty()) throw ESfxNoRequiredFile("zip", win32 ? "Win32" : "DOS", stubName);
  std::string outName = driverkit::SfxOutputName(archiveName, ".EXE", destFolder);
  driverkit::WriteJoinedFile(outName, {stub, archiveName});
  CommandLine = "-A " + outName;
  return Zip(hwnd, CommandLine, output);
}

// The single entry is wrapped in a one-item list. Time and attributes are not requested, so null
// is passed for both.
int TZip32::UnpackToMem(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                        const std::string& entryName, LPBYTE buffer, DWORD bufferSize, DWORD* writtenSize) {
  TStringList entry;
  entry.Add(entryName);
  CommandLine = BuildUnZipCmd("", archiveName, options, "", TFileArray({TVarRec(&entry)}), false);
  return Binding().ExtractMem(hwnd, CommandLine, buffer, bufferSize, nullptr, nullptr, writtenSize);
}

// extraMode is not used.
int TZip32::CheckArchive(const std::string& archiveName, int mode, int) {
  return Binding().CheckArchive(archiveName, mode);
}

// OwnerWindow follows the request whatever the library answers. It stays unchanged only if Binding
// or the entry lookup raises.
bool TZip32::SetOwnerWindowEx(HWND hwnd, LPARCHIVERPROC proc) {
  bool result = Binding().SetOwnerWindowEx(hwnd, proc) != 0;
  OwnerWindow = hwnd;
  return result;
}

bool TZip32::KillOwnerWindowEx(HWND hwnd) {
  bool result = Binding().KillOwnerWindowEx(hwnd) != 0;
  OwnerWindow = nullptr;
  return result;
}

// The library check runs first, then the file's existence, then an actual open. The checks stop at
// the first one that fails. Any exception, including a missing entry in every module, gives false.
bool IsZipArchive(const std::string& fileName) {
  try {
    TZipDll& dll = Binding();
    std::string path = ExpandFileName(fileName);
    return dll.CheckArchive(path, 24) != 0 && FileExists(path) && driverkit::LibraryOpens(dll, path);
  } catch (...) {
    return false;
  }
}

namespace {
TArchiverType ZipContentTest(const std::string& fileName) { return IsZipArchive(fileName) ? atZip : atNone; }

// The comma operator runs the three registrations in order during static initialization. The
// stored true is not read.
[[maybe_unused]] const bool Joined = (RegisterArchiverClass(atZip, &TZip32::Class),
                                      JoinReleaseArchiverDLL(TZip32::Class),
                                      RegisterContentTest(atZip, &ZipContentTest), true);
}  // namespace
