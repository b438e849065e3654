// The 7-Zip driver: extraction, creation, removal and checks through the 7-Zip library; self-extractors are joined here.
#pragma once
#include <string>

#include "archiver.h"
#include "archiverdll.h"

extern TArchiverDll* Szip32Dll;

class TSevenZip32 : public TArchiver {
 public:
  TSevenZip32();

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
  // The module, then the configuration file when one is named, then the archive, into the
  // archive's name with ".exe"; no library call.
  int MakeSfx(HWND hwnd, const std::string& archiveName, TArchiverOptions& options, const std::string& destFolder,
              std::string& output) override;
  int CheckArchive(const std::string& archiveName, int mode, int extraMode) override;
  bool SetOwnerWindowEx(HWND hwnd, LPARCHIVERPROC proc) override;
  bool KillOwnerWindowEx(HWND hwnd) override;

  std::string BuildCmdLine(const std::string& verb, const std::string& archiveName, const TArchiverOptions& options,
                           const std::string& baseFolder, const TFileArray& files, bool useResFile);
  int SevenZip(HWND hwnd, const std::string& cmdLine, std::string& output);
};

// Self-extractor modules a caller may choose from, and the choice (null: the first of the list);
// a configuration file put between module and archive (null: none).
extern const char* SfxModuleNames[5];
extern const char* SfxConfigName;
extern const char* SfxModuleName;

bool IsSevenZipArchive(const std::string& fileName);
