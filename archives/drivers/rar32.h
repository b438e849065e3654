// The RAR driver: extraction, listing, extraction to memory and checks through the RAR library.
#pragma once
#include <string>

#include "archiver.h"
#include "archiverdll.h"

// The one binding that all TRar32 objects share; FreeDll hands it to driverkit::FreeBinding.
extern TArchiverDll* Rar32Dll;

class TRar32 : public TArchiver {
 public:
  TRar32();

  // These are static, so loading and release act on the shared binding rather than on one driver.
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
  int UnpackToMem(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                  const std::string& entryName, LPBYTE buffer, DWORD bufferSize, DWORD* writtenSize) override;
  int CheckArchive(const std::string& archiveName, int mode, int extraMode) override;
  bool SetOwnerWindowEx(HWND hwnd, LPARCHIVERPROC proc) override;
  bool KillOwnerWindowEx(HWND hwnd) override;

  // Returns verb plus switches without storing them; the callers in rar32.cpp assign the result to
  // CommandLine themselves.
  std::string BuildCmdLine(const std::string& verb, const std::string& archiveName, const TArchiverOptions& options,
                           const std::string& baseFolder, const TFileArray& files, bool useResFile);
  // Passes a finished command line to the library through driverkit::CallCommand, and output
  // receives the library's text.
  int Rar(HWND hwnd, const std::string& cmdLine, std::string& output);
};

// Returns false for any failure, including a library that cannot be loaded.
bool IsRarArchive(const std::string& fileName);
