// The ZIP driver: three libraries share the work. UNZIP32.DLL extracts, ZIP32J.DLL creates and
// changes archives, LMZIP32.DLL may stand in for either; listing comes from whichever has it.
#pragma once
#include <span>
#include <string>

#include "archiver.h"
#include "archiverdll.h"

class TZipDll : public TCustomArchiverDll {
 public:
  TZipDll() = default;
  ~TZipDll() override;

  // Module handles, 0 while not loaded.
  HMODULE UnzipModule = nullptr;
  HMODULE LMZipModule = nullptr;
  HMODULE ZipModule = nullptr;
  FARPROC ZipProc = nullptr;
  FARPROC UnZipProc = nullptr;

  // Loads each library that is not loaded yet; a missing one is no error here.
  void LoadDll() override;
  void FreeDll() override;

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

  int CallZip(HWND hwnd, const std::string& cmdLine, char* output, DWORD outputSize);
  int CallUnZip(HWND hwnd, const std::string& cmdLine, char* output, DWORD outputSize);

 private:
  // Looks `name` up in the loaded modules of `order`, first hit wins and stays in slot. LMZIP32
  // exports "Unzip..." where the others export "UnZip...". A required entry that no module has
  // raises EEntryNotFound.
  using ModuleSlot = HMODULE TZipDll::*;
  bool Find(FARPROC& slot, const char* name, std::span<const ModuleSlot> order, bool required);
};

// The unit's binding; null until the first load.
extern TZipDll* ZipDll;

class TZip32 : public TArchiver {
 public:
  TZip32();

  static void LoadDll();
  static void FreeDll();
  static const TArchiverClass Class;

  HARC FindOpen(HWND hwnd, const std::string& archiveName, DWORD mode) override;
  int FindFirst(HARC harc, TIndivisualInfo& info, const std::string& wildName) override;
  int FindNext(HARC harc, TIndivisualInfo& info) override;
  int FindClose(HARC harc) override;
  int UnpackFiles(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                  const std::string& baseFolder, const TFileArray& files, bool useResFile,
                  std::string& output) override;
  int PackFiles(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                const std::string& baseFolder, const TFileArray& files, bool useResFile, std::string& output) override;
  int RemoveItems(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                  const std::string& baseFolder, const TFileArray& files, bool useResFile,
                  std::string& output) override;
  int UpdateArchive(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                    const std::string& baseFolder, const TFileArray& files, bool useResFile,
                    std::string& output) override;
  // The stub, then the archive, into the archive's name with ".EXE"; then "-A" to ZIP32J so
  // that it corrects the offsets inside.
  int MakeSfx(HWND hwnd, const std::string& archiveName, TArchiverOptions& options, const std::string& destFolder,
              std::string& output) override;
  int UnpackToMem(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                  const std::string& entryName, LPBYTE buffer, DWORD bufferSize, DWORD* writtenSize) override;
  int CheckArchive(const std::string& archiveName, int mode, int extraMode) override;
  bool SetOwnerWindowEx(HWND hwnd, LPARCHIVERPROC proc) override;
  bool KillOwnerWindowEx(HWND hwnd) override;

  std::string BuildUnZipCmd(const std::string& verb, const std::string& archiveName, const TArchiverOptions& options,
                            const std::string& baseFolder, const TFileArray& files, bool useResFile);
  std::string BuildZipCmd(const std::string& verb, const std::string& archiveName, const TArchiverOptions& options,
                          const std::string& baseFolder, const TFileArray& files, bool useResFile);
  std::string BuildLMZipCmd(const std::string& verb, const std::string& archiveName, const TArchiverOptions& options,
                            const std::string& baseFolder, const TFileArray& files, bool useResFile);
  int Unzip(HWND hwnd, const std::string& cmdLine, std::string& output);
  int Zip(HWND hwnd, const std::string& cmdLine, std::string& output);
};

// The name as UNZIP32 and ZIP32J read it: a leading "-" as "[-]", "\" as "/", "[" as "[[]".
void ZipNameFilter(const std::string& fileName, std::string& filtered);

bool IsZipArchive(const std::string& fileName);
