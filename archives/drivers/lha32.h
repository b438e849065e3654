// The LHA driver: every request is a command line for the LHA library whose switches carry the
// names of the option fields.
#pragma once
#include <string>

#include "archiver.h"
#include "archiverdll.h"

// The unit's binding, shared by every TLha32; null until the first load.
extern TArchiverDll* Lha32Dll;

class TLha32 : public TArchiver {
 public:
  TLha32();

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
  int MakeSfx(HWND hwnd, const std::string& archiveName, TArchiverOptions& options, const std::string& destFolder,
              std::string& output) override;
  int UnpackToMem(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                  const std::string& entryName, LPBYTE buffer, DWORD bufferSize, DWORD* writtenSize) override;
  int CheckArchive(const std::string& archiveName, int mode, int extraMode) override;
  bool SetOwnerWindowEx(HWND hwnd, LPARCHIVERPROC proc) override;
  bool KillOwnerWindowEx(HWND hwnd) override;

  // The verb and the option fields written out as switches of the same names. Raises
  // EAssertionFailed when jso is not given, and for "x" when jse is not given.
  std::string BuildCmdLine(const std::string& verb, const std::string& archiveName, const TArchiverOptions& options,
                           const std::string& baseFolder, const TFileArray& files, bool useResFile);
  int Lha(HWND hwnd, const std::string& cmdLine, std::string& output);

 protected:
  explicit TLha32(const TArchiverClass& cls);
};

bool IsLhaArchive(const std::string& fileName);
