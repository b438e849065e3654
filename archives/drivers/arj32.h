// The ARJ driver: extraction, listing and checks through the ARJ library with LHA command
// lines. Creating, changing, self-extractors and extraction to memory are refused: those of the
// LHA driver would drive the LHA library with an ARJ archive.
#pragma once
#include <string>

#include "lha32.h"

// Shared by every TArj32; null until the first load and again after FreeDll.
extern TArchiverDll* Arj32Dll;

// Inherits BuildCmdLine from TLha32, while overriding the listing, extraction, checking and
// owner-window calls so that they reach the ARJ library.
class TArj32 : public TLha32 {
 public:
  TArj32();

  // LoadDll forces the shared library load; FreeDll deletes the binding, and the next use loads it
  // again.
  static void LoadDll();
  static void FreeDll();
  // Registered for atArj at static initialisation in arj32.cpp.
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

  // Sends a command line to the ARJ library's command entry, using output as the reply buffer.
  int Arj(HWND hwnd, const std::string& cmdLine, std::string& output);
};

// True when the ARJ library opens the expanded file name; never raises.
bool IsArjArchive(const std::string& fileName);
