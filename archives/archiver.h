// The driver base class: one descendant per archive family turns the component's requests into
// calls of that family's library. Class-level operations (LoadDll, FreeDll, creating an
// instance) are reached through the class's TArchiverClass table.
#pragma once
#include <cstdint>
#include <string>

#include <windows.h>

#include "arcerrors.h"
#include "arcrecords.h"
#include "archiveroptions.h"
#include "cmdopt.h"
#include "sysutils.h"

enum TArchiverType : uint8_t {
  atLha,
  atZip,
  atCab,
  atArj,
  atTar,
  atTgz,
  atBZ2,
  atRar,
  atBga,
  atYz1,
  atGCA,
  atBel,
  at7z,
  atNone,
  atAutoDetect,
};

class TArchiver;

// What a driver class offers without an instance.
struct TArchiverClass {
  const char* ClassName;
  // A new driver; its constructor loads the library and raises when that fails.
  TArchiver* (*Create)();
  void (*LoadDll)();
  void (*FreeDll)();
};

class TArchiver : public TObject {
 public:
  ~TArchiver() override = default;
  TArchiver(const TArchiver&) = delete;
  TArchiver& operator=(const TArchiver&) = delete;

  // The base class's own class-level operations: a driver that does not provide them fails.
  static void LoadDll();
  static void FreeDll();
  static const TArchiverClass Class;

  const TArchiverClass& ClassType() const { return FClass; }

  HWND OwnerWindow = nullptr;
  std::string CommandLine;

  virtual HARC FindOpen(HWND hwnd, const std::string& archiveName, DWORD mode);
  virtual int FindFirst(HARC harc, TIndivisualInfo& info, const std::string& wildName);
  virtual int FindNext(HARC harc, TIndivisualInfo& info);
  virtual int FindClose(HARC harc);
  virtual int UnpackFiles(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                          const std::string& baseFolder, const TFileArray& files, bool useResFile,
                          std::string& output) = 0;
  virtual int PackFiles(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                        const std::string& baseFolder, const TFileArray& files, bool useResFile, std::string& output);
  virtual int RemoveItems(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                          const std::string& baseFolder, const TFileArray& files, bool useResFile,
                          std::string& output);
  virtual int UpdateArchive(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                            const std::string& baseFolder, const TFileArray& files, bool useResFile,
                            std::string& output);
  virtual int MakeSfx(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                      const std::string& destFolder, std::string& output);
  virtual int UnpackToMem(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                          const std::string& entryName, LPBYTE buffer, DWORD bufferSize, DWORD* writtenSize);
  virtual int CheckArchive(const std::string& archiveName, int mode, int extraMode);
  virtual bool SetOwnerWindowEx(HWND hwnd, LPARCHIVERPROC proc);
  virtual bool KillOwnerWindowEx(HWND hwnd);
  // Makes sure the library is there before the component scans any file to pack.
  virtual void BeforePack();

  bool CallBackEnabled() const { return OwnerWindow != nullptr; }
  // Quoted archive name, then the base folder with a trailing backslash.
  void AddFileSpec1(TCmdOpt& cmdLine, const std::string& archiveName, const std::string& baseFolder);
  // The file names, or a response file holding them, then UserFileList; gives their number.
  int AddFileSpec2(TCmdOpt& cmdLine, const TArchiverOptions& options, bool useResFile, const TFileArray& files);

  static void ReleaseDLL(const TArchiverClass& cls) { cls.FreeDll(); }

 protected:
  // Loads the class's library through cls.LoadDll.
  explicit TArchiver(const TArchiverClass& cls);

 private:
  const TArchiverClass& FClass;
};

// A class table for driver T, which provides static LoadDll/FreeDll and a default constructor:
//   const TArchiverClass TYZ1::Class = ArchiverClassOf<TYZ1>("TYZ1");
template <class T>
constexpr TArchiverClass ArchiverClassOf(const char* name) {
  return TArchiverClass{name, []() -> TArchiver* { return new T(); }, &T::LoadDll, &T::FreeDll};
}
