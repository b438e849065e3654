// The tar family's drivers: plain tar, gzip-compressed (TTgz32) and bzip2-compressed (TBZ232)
// archives through one tar library. The two variants differ only in the compression switch and
// the self-extractor, which the base class decides from the run-time class.
#pragma once
#include <string>

#include "archiver.h"
#include "archiverdll.h"

// One binding for the three classes.
extern TArchiverDll* Tar32Dll;

class TTar32 : public TArchiver {
 public:
  TTar32();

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
  // The stub kmtarsef.exe, then the archive; no library call. Refused for bzip2.
  int MakeSfx(HWND hwnd, const std::string& archiveName, TArchiverOptions& options, const std::string& destFolder,
              std::string& output) override;
  int UnpackToMem(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                  const std::string& entryName, LPBYTE buffer, DWORD bufferSize, DWORD* writtenSize) override;
  int CheckArchive(const std::string& archiveName, int mode, int extraMode) override;
  bool SetOwnerWindowEx(HWND hwnd, LPARCHIVERPROC proc) override;
  bool KillOwnerWindowEx(HWND hwnd) override;

  std::string BuildCmdLine(const std::string& verb, const std::string& archiveName, const TArchiverOptions& options,
                           const std::string& baseFolder, const TFileArray& files, bool useResFile);
  int tar(HWND hwnd, const std::string& cmdLine, std::string& output);

 protected:
  explicit TTar32(const TArchiverClass& cls);
};

class TTgz32 : public TTar32 {
 public:
  TTgz32();
  static const TArchiverClass Class;
};

class TBZ232 : public TTar32 {
 public:
  TBZ232();
  static const TArchiverClass Class;
};

// The tar library's own numbering of the file's format: atTar, atTgz, atBZ2 or atNone.
TArchiverType IsTarArchive(const std::string& fileName);
