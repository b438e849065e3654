/*
 * Binds a family's library at run time: entry points are looked up by name into FARPROC slots,
 * cast to typed signatures and called. TCustomArchiverDll calls through filled slots, raising
 * EEntryNotFound for an empty required slot and returning FALSE for an absent optional one.
 * TArchiverDll loads its library by file name on demand and resolves each slot from prefix plus
 * suffix before delegating to the base call. Its FreeDll clears every slot and then unloads the
 * library. After FindFirst or FindNext succeeds, the record gets times and 64-bit sizes from the
 * optional entries, falling back to its DOS stamp and 32-bit sizes.
 */
#include "archiverdll.h"

#include <cstring>

// A filled slot is kept as is, so a found name is looked up only once until FreeDll clears the
// slots; a missing one is looked up again on each call.
bool GetProcAddr(FARPROC& slot, HMODULE module, const std::string& name, bool raiseIfMissing) {
  if (slot) return true;
  // Nothing can be found in a library that is not loaded.
  slot = module ? GetProcAddress(module, name.c_str()) : nullptr;
  if (slot) return true;
  if (!raiseIfMissing) return false;
  char path[257] = {};
  // With a null module, GetModuleFileNameA gives the running executable's path instead.
  DWORD n = GetModuleFileNameA(module, path, sizeof path);
  // A path that fills the buffer is cut to 256 characters, so the string never reads past it.
  if (n >= sizeof path) n = sizeof path - 1;
  throw EEntryNotFound(std::string(path, n), name);
}

namespace {
// Entry points are stored untyped; void(*)() is the neutral function type to convert through.
template <class Proc>
Proc ProcOf(FARPROC slot) {
  return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(slot));
}

// A required slot; a subclass that forgot to resolve it gets an exception, not a jump to 0.
template <class Proc>
Proc Required(FARPROC slot, const char* suffix) {
  // Example: an unresolved FindFirst slot raises EEntryNotFound with an empty path and
  // "FindFirst"; the main entry has an empty suffix.
  if (!slot) throw EEntryNotFound(std::string(), suffix);
  return ProcOf<Proc>(slot);
}

template <size_t N>
void Terminate(char (&field)[N]) {
  // Writes 0 into the last byte only; shorter texts are left untouched.
  field[N - 1] = 0;
}
}  // namespace

// Qualified so this class's FreeDll runs; during destruction a virtual call would not reach a
// derived override anyway.
TCustomArchiverDll::~TCustomArchiverDll() { TCustomArchiverDll::FreeDll(); }

void TCustomArchiverDll::FreeDll() {
  FArchiverProc = FOpenArchive = FCloseArchive = FFindFirst = FFindNext = nullptr;
  FExtractMem = FCheckArchive = FSetOwnerWindowEx = FKillOwnerWindowEx = nullptr;
  FGetWriteTimeEx = FGetCreateTimeEx = FGetAccessTimeEx = FGetOriginalSizeEx = FGetCompressedSizeEx = nullptr;
  FGetArchiveType = nullptr;
}

int TCustomArchiverDll::ArchiverProc(HWND hwnd, const std::string& cmdLine, char* output, DWORD outputSize) {
  auto proc = Required<TArchiverMainProc>(FArchiverProc, "");
  // A zero outputSize hands the library a null buffer rather than a pointer to zero bytes.
  return proc(hwnd, cmdLine.c_str(), outputSize == 0 ? nullptr : output, outputSize);
}

BOOL TCustomArchiverDll::CheckArchive(const std::string& fileName, int mode) {
  return Required<TCheckArchiveProc>(FCheckArchive, "CheckArchive")(fileName.c_str(), mode);
}

int TCustomArchiverDll::CloseArchive(HARC harc) {
  return Required<TCloseArchiveProc>(FCloseArchive, "CloseArchive")(harc);
}

int TCustomArchiverDll::ExtractMem(HWND hwnd, const std::string& cmdLine, LPBYTE buffer, DWORD size, int32_t* time,
                                   LPWORD attr, LPDWORD writeSize) {
  return Required<TExtractMemProc>(FExtractMem, "ExtractMem")(hwnd, cmdLine.c_str(), buffer, size, time, attr,
                                                              writeSize);
}

int TCustomArchiverDll::FindFirst(HARC harc, const std::string& wildName, TIndivisualInfo& info) {
  int result = Required<TFindFirstProc>(FFindFirst, "FindFirst")(harc, wildName.c_str(), &info);
  // Only a result of 0 completes the record; other results leave info as the library wrote it.
  if (result == 0) GetAddtitionalInfo(harc, info);
  return result;
}

int TCustomArchiverDll::FindNext(HARC harc, TIndivisualInfo& info) {
  int result = Required<TFindNextProc>(FFindNext, "FindNext")(harc, &info);
  if (result == 0) GetAddtitionalInfo(harc, info);
  return result;
}

BOOL TCustomArchiverDll::KillOwnerWindowEx(HWND hwnd) {
  return Required<TKillOwnerWindowExProc>(FKillOwnerWindowEx, "KillOwnerWindowEx")(hwnd);
}

HARC TCustomArchiverDll::OpenArchive(HWND hwnd, const std::string& fileName, DWORD mode) {
  return Required<TOpenArchiveProc>(FOpenArchive, "OpenArchive")(hwnd, fileName.c_str(), mode);
}

BOOL TCustomArchiverDll::SetOwnerWindowEx(HWND hwnd, LPARCHIVERPROC proc) {
  return Required<TSetOwnerWindowExProc>(FSetOwnerWindowEx, "SetOwnerWindowEx")(hwnd, proc);
}

BOOL TCustomArchiverDll::GetWriteTimeEx(HARC harc, FILETIME& time) {
  // An empty optional slot gives FALSE, which GetAddtitionalInfo reads as "use the fallback".
  return FGetWriteTimeEx ? ProcOf<TGetFileTimeExProc>(FGetWriteTimeEx)(harc, &time) : FALSE;
}

BOOL TCustomArchiverDll::GetCreateTimeEx(HARC harc, FILETIME& time) {
  return FGetCreateTimeEx ? ProcOf<TGetFileTimeExProc>(FGetCreateTimeEx)(harc, &time) : FALSE;
}

BOOL TCustomArchiverDll::GetAccessTimeEx(HARC harc, FILETIME& time) {
  return FGetAccessTimeEx ? ProcOf<TGetFileTimeExProc>(FGetAccessTimeEx)(harc, &time) : FALSE;
}

BOOL TCustomArchiverDll::GetOriginalSizeEx(HARC harc, int64_t& size) {
  return FGetOriginalSizeEx ? ProcOf<TGetSizeExProc>(FGetOriginalSizeEx)(harc, &size) : FALSE;
}

BOOL TCustomArchiverDll::GetCompressedSizeEx(HARC harc, int64_t& size) {
  return FGetCompressedSizeEx ? ProcOf<TGetSizeExProc>(FGetCompressedSizeEx)(harc, &size) : FALSE;
}

int TCustomArchiverDll::GetArchiveType(const std::string& fileName) {
  return Required<TGetArchiveTypeProc>(FGetArchiveType, "GetArchiveType")(fileName.c_str());
}

void TCustomArchiverDll::GetAddtitionalInfo(HARC harc, TIndivisualInfo& info) {
  // The texts are the library's; whatever it wrote, each one ends inside its field.
  Terminate(info.FileName);
  Terminate(info.Attribute);
  Terminate(info.Mode);

  // The record is packed: its fields are read and written through aligned copies.
  FILETIME dosStamp{};
  // A DOS stamp the system cannot convert becomes a zero FILETIME rather than partial output.
  if (!DosDateTimeToFileTime(info.DosDate, info.DosTime, &dosStamp)) dosStamp = FILETIME{};
  FILETIME time{};
  // Each time falls back separately: a library with only GetWriteTimeEx gives its write time but
  // the DOS stamp for access and creation.
  info.WriteTime = GetWriteTimeEx(harc, time) ? time : dosStamp;
  info.AccessTime = GetAccessTimeEx(harc, time) ? time : dosStamp;
  info.CreateTime = GetCreateTimeEx(harc, time) ? time : dosStamp;
  int64_t size = 0;
  // When the 64-bit entries are absent or fail, the 32-bit record fields are widened instead.
  info.OriginalSize64 = GetOriginalSizeEx(harc, size) ? size : static_cast<int64_t>(info.OriginalSize);
  info.CompressedSize64 = GetCompressedSizeEx(harc, size) ? size : static_cast<int64_t>(info.CompressedSize);
}

TArchiverDll::TArchiverDll(std::string archiveKindName, std::string dllName, std::string funcPrefix)
    : FArchiveKindName(std::move(archiveKindName)), FDllName(std::move(dllName)), FFuncPrefix(std::move(funcPrefix)) {}

// Qualified so this class's FreeDll runs: it clears the base slots and then unloads the module.
TArchiverDll::~TArchiverDll() { TArchiverDll::FreeDll(); }

void TArchiverDll::LoadDll() {
  // Loads at most once per instance; FreeDll resets FModule, so the next call loads again.
  if (FModule) return;
  FModule = LoadLibraryA(FDllName.c_str());
  if (!FModule) throw ENoArchiverDLL(FArchiveKindName, FDllName);
}

void TArchiverDll::FreeDll() {
  // Slots are cleared first, so none points into the module once it is freed.
  TCustomArchiverDll::FreeDll();
  if (FModule) {
    FreeLibrary(FModule);
    FModule = nullptr;
  }
}

bool TArchiverDll::Resolve(FARPROC& slot, const char* suffix, bool raiseIfMissing) {
  // The exported name is FFuncPrefix followed by the suffix; the main entry point, with suffix "",
  // is the prefix alone.
  return GetProcAddr(slot, FModule, FFuncPrefix + suffix, raiseIfMissing);
}

int TArchiverDll::ArchiverProc(HWND hwnd, const std::string& cmdLine, char* output, DWORD outputSize) {
  // Calls that may come first load the library themselves. FindNext, ExtractMem and the
  // owner-window and Ex calls only resolve, so with no library loaded their slot stays empty. A
  // required call then raises EEntryNotFound; an optional one returns FALSE.
  LoadDll();
  Resolve(FArchiverProc, "");
  return TCustomArchiverDll::ArchiverProc(hwnd, cmdLine, output, outputSize);
}

BOOL TArchiverDll::CheckArchive(const std::string& fileName, int mode) {
  LoadDll();
  Resolve(FCheckArchive, "CheckArchive");
  return TCustomArchiverDll::CheckArchive(fileName, mode);
}

int TArchiverDll::CloseArchive(HARC harc) {
  LoadDll();
  Resolve(FCloseArchive, "CloseArchive");
  return TCustomArchiverDll::CloseArchive(harc);
}

int TArchiverDll::ExtractMem(HWND hwnd, const std::string& cmdLine, LPBYTE buffer, DWORD size, int32_t* time,
                             LPWORD attr, LPDWORD writeSize) {
  Resolve(FExtractMem, "ExtractMem");
  return TCustomArchiverDll::ExtractMem(hwnd, cmdLine, buffer, size, time, attr, writeSize);
}

int TArchiverDll::FindFirst(HARC harc, const std::string& wildName, TIndivisualInfo& info) {
  LoadDll();
  Resolve(FFindFirst, "FindFirst");
  return TCustomArchiverDll::FindFirst(harc, wildName, info);
}

int TArchiverDll::FindNext(HARC harc, TIndivisualInfo& info) {
  Resolve(FFindNext, "FindNext");
  return TCustomArchiverDll::FindNext(harc, info);
}

BOOL TArchiverDll::KillOwnerWindowEx(HWND hwnd) {
  Resolve(FKillOwnerWindowEx, "KillOwnerWindowEx");
  return TCustomArchiverDll::KillOwnerWindowEx(hwnd);
}

HARC TArchiverDll::OpenArchive(HWND hwnd, const std::string& fileName, DWORD mode) {
  LoadDll();
  Resolve(FOpenArchive, "OpenArchive");
  return TCustomArchiverDll::OpenArchive(hwnd, fileName, mode);
}

BOOL TArchiverDll::SetOwnerWindowEx(HWND hwnd, LPARCHIVERPROC proc) {
  Resolve(FSetOwnerWindowEx, "SetOwnerWindowEx");
  return TCustomArchiverDll::SetOwnerWindowEx(hwnd, proc);
}

BOOL TArchiverDll::GetWriteTimeEx(HARC harc, FILETIME& time) {
  // An absent optional export is not an error: the slot stays empty, the base returns FALSE, and
  // the lookup repeats on the next call.
  Resolve(FGetWriteTimeEx, "GetWriteTimeEx", false);
  return TCustomArchiverDll::GetWriteTimeEx(harc, time);
}

BOOL TArchiverDll::GetCreateTimeEx(HARC harc, FILETIME& time) {
  Resolve(FGetCreateTimeEx, "GetCreateTimeEx", false);
  return TCustomArchiverDll::GetCreateTimeEx(harc, time);
}

BOOL TArchiverDll::GetAccessTimeEx(HARC harc, FILETIME& time) {
  Resolve(FGetAccessTimeEx, "GetAccessTimeEx", false);
  return TCustomArchiverDll::GetAccessTimeEx(harc, time);
}

BOOL TArchiverDll::GetOriginalSizeEx(HARC harc, int64_t& size) {
  Resolve(FGetOriginalSizeEx, "GetOriginalSizeEx", false);
  return TCustomArchiverDll::GetOriginalSizeEx(harc, size);
}

BOOL TArchiverDll::GetCompressedSizeEx(HARC harc, int64_t& size) {
  Resolve(FGetCompressedSizeEx, "GetCompressedSizeEx", false);
  return TCustomArchiverDll::GetCompressedSizeEx(harc, size);
}

int TArchiverDll::GetArchiveType(const std::string& fileName) {
  LoadDll();
  Resolve(FGetArchiveType, "GetArchiveType");
  return TCustomArchiverDll::GetArchiveType(fileName);
}
