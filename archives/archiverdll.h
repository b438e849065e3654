// Binding of one archiver library: loaded on first need, each entry point looked up on its
// first call and kept, missing ones turned into the layer's exceptions.
#pragma once
#include <cstdint>
#include <string>

#include "arcerrors.h"
#include "arcrecords.h"

// Looks `name` up in `module` unless `slot` already holds it. When it is missing: false, or
// EEntryNotFound naming the module's file when `raiseIfMissing`.
bool GetProcAddr(FARPROC& slot, HMODULE module, const std::string& name, bool raiseIfMissing);

class TCustomArchiverDll {
 public:
  TCustomArchiverDll() = default;
  virtual ~TCustomArchiverDll();
  TCustomArchiverDll(const TCustomArchiverDll&) = delete;
  TCustomArchiverDll& operator=(const TCustomArchiverDll&) = delete;

  virtual void LoadDll() = 0;
  // Forgets every resolved entry point.
  virtual void FreeDll();

  // Each calls its slot, which must be resolved already (the optional getters answer false
  // without a slot). FindFirst and FindNext also fill the record's extended fields.
  virtual int ArchiverProc(HWND hwnd, const std::string& cmdLine, char* output, DWORD outputSize);
  virtual BOOL CheckArchive(const std::string& fileName, int mode);
  virtual int CloseArchive(HARC harc);
  virtual int ExtractMem(HWND hwnd, const std::string& cmdLine, LPBYTE buffer, DWORD size, int32_t* time,
                         LPWORD attr, LPDWORD writeSize);
  virtual int FindFirst(HARC harc, const std::string& wildName, TIndivisualInfo& info);
  virtual int FindNext(HARC harc, TIndivisualInfo& info);
  virtual BOOL KillOwnerWindowEx(HWND hwnd);
  virtual HARC OpenArchive(HWND hwnd, const std::string& fileName, DWORD mode);
  virtual BOOL SetOwnerWindowEx(HWND hwnd, LPARCHIVERPROC proc);
  virtual BOOL GetWriteTimeEx(HARC harc, FILETIME& time);
  virtual BOOL GetCreateTimeEx(HARC harc, FILETIME& time);
  virtual BOOL GetAccessTimeEx(HARC harc, FILETIME& time);
  virtual BOOL GetOriginalSizeEx(HARC harc, int64_t& size);
  virtual BOOL GetCompressedSizeEx(HARC harc, int64_t& size);
  virtual int GetArchiveType(const std::string& fileName);

 protected:
  // Times and 64-bit sizes of the entry just found, from the optional getters or, without
  // them, from the entry's MS-DOS stamp and 32-bit sizes.
  void GetAddtitionalInfo(HARC harc, TIndivisualInfo& info);

  FARPROC FArchiverProc = nullptr;
  FARPROC FOpenArchive = nullptr;
  FARPROC FCloseArchive = nullptr;
  FARPROC FFindFirst = nullptr;
  FARPROC FFindNext = nullptr;
  FARPROC FExtractMem = nullptr;
  FARPROC FCheckArchive = nullptr;
  FARPROC FSetOwnerWindowEx = nullptr;
  FARPROC FKillOwnerWindowEx = nullptr;
  FARPROC FGetWriteTimeEx = nullptr;
  FARPROC FGetCreateTimeEx = nullptr;
  FARPROC FGetAccessTimeEx = nullptr;
  FARPROC FGetOriginalSizeEx = nullptr;
  FARPROC FGetCompressedSizeEx = nullptr;
  FARPROC FGetArchiveType = nullptr;
};

// A library found by file name whose entry points share one prefix ("Yz1", "Yz1OpenArchive", ...).
class TArchiverDll : public TCustomArchiverDll {
 public:
  TArchiverDll(std::string archiveKindName, std::string dllName, std::string funcPrefix);
  ~TArchiverDll() override;

  HMODULE Module() const { return FModule; }
  const std::string& ArchiveKindName() const { return FArchiveKindName; }
  const std::string& DllName() const { return FDllName; }
  const std::string& FuncPrefix() const { return FFuncPrefix; }

  // Loads the library unless loaded; ENoArchiverDLL when it cannot be (tried again next time).
  void LoadDll() override;
  // Forgets the entry points and unloads the library.
  void FreeDll() override;

  int ArchiverProc(HWND hwnd, const std::string& cmdLine, char* output, DWORD outputSize) override;
  BOOL CheckArchive(const std::string& fileName, int mode) override;
  int CloseArchive(HARC harc) override;
  int ExtractMem(HWND hwnd, const std::string& cmdLine, LPBYTE buffer, DWORD size, int32_t* time, LPWORD attr,
                 LPDWORD writeSize) override;
  int FindFirst(HARC harc, const std::string& wildName, TIndivisualInfo& info) override;
  int FindNext(HARC harc, TIndivisualInfo& info) override;
  BOOL KillOwnerWindowEx(HWND hwnd) override;
  HARC OpenArchive(HWND hwnd, const std::string& fileName, DWORD mode) override;
  BOOL SetOwnerWindowEx(HWND hwnd, LPARCHIVERPROC proc) override;
  BOOL GetWriteTimeEx(HARC harc, FILETIME& time) override;
  BOOL GetCreateTimeEx(HARC harc, FILETIME& time) override;
  BOOL GetAccessTimeEx(HARC harc, FILETIME& time) override;
  BOOL GetOriginalSizeEx(HARC harc, int64_t& size) override;
  BOOL GetCompressedSizeEx(HARC harc, int64_t& size) override;
  int GetArchiveType(const std::string& fileName) override;

 protected:
  // Resolves FuncPrefix + suffix into slot.
  bool Resolve(FARPROC& slot, const char* suffix, bool raiseIfMissing = true);

 private:
  HMODULE FModule = nullptr;
  std::string FArchiveKindName;
  std::string FDllName;
  std::string FFuncPrefix;
};
