// The BGA driver: extraction, creation, removal, self-extractors and checks through the BGA library.
#pragma once
#include <string>

#include "archiver.h"
#include "archiverdll.h"

// Shared by every TBGA32; null until first loaded and after FreeDll.
extern TArchiverDll* Bga32Dll;

// Declares no UpdateArchive or UnpackToMem, so those requests reach TArchiver's versions.
class TBGA32 : public TArchiver {
 public:
  TBGA32();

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
  int MakeSfx(HWND hwnd, const std::string& archiveName, TArchiverOptions& options, const std::string& destFolder,
              std::string& output) override;
  int CheckArchive(const std::string& archiveName, int mode, int extraMode) override;
  bool SetOwnerWindowEx(HWND hwnd, LPARCHIVERPROC proc) override;
  bool KillOwnerWindowEx(HWND hwnd) override;

  // Builds the verb plus on/off switches from a subset of the options, followed by the archive,
  // the base folder and the file list.
  std::string BuildCmdLine(const std::string& verb, const std::string& archiveName, const TArchiverOptions& options,
                           const std::string& baseFolder, const TFileArray& files, bool useResFile);
  // Sends cmdLine to the BGA library's command entry, with output serving as the reply buffer.
  int Bga(HWND hwnd, const std::string& cmdLine, std::string& output);
};

// Returns false instead of raising when the file is missing, cannot be opened, or the library
// cannot load.
bool IsBgaArchive(const std::string& fileName);
