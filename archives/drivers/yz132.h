// The Yz1 driver: extracts and creates Yz1 archives through the Yz1 library's command entry,
// lists them through its find entries (asking for a password when the archive needs one), and
// joins a self-extractor stub and an archive by itself.
#pragma once
#include <string>

#include <windows.h>

#include "archiver.h"
#include "archiverdll.h"

// Library file names, tried in this order by the first load; the host may change them or set
// either to null before that.
extern const char* Yz1DllName1;
extern const char* Yz1DllName2;

// The Yz1 library's binding, with its two password entries (both optional).
class TYZ1Dll : public TArchiverDll {
 public:
  explicit TYZ1Dll(const std::string& dllName);

  // The window last given to OpenArchive: the owner of the password prompt.
  HWND OwnerWindow = nullptr;
  // Passwords typed at the prompt during the last FindFirst.
  int PasswordsAnswered = 0;

  HARC OpenArchive(HWND hwnd, const std::string& fileName, DWORD mode) override;
  // Asks for a password and tries again while the library answers "password needed"; gives up
  // after four prompts or when the prompt is cancelled.
  int FindFirst(HARC harc, const std::string& wildName, TIndivisualInfo& info) override;
  void FreeDll() override;
  // The password the library uses for that handle's later calls; with a null handle, for
  // archives opened without one (empty clears it). False when the library takes none.
  bool SetDefaultPassword(HARC harc, LPCSTR password);

 private:
  FARPROC FSetDefaultPassword = nullptr;
  FARPROC FPasswordDialog = nullptr;
};

// The process's binding; null until the first load.
extern TYZ1Dll* Yz1Dll;

class TYZ1 : public TArchiver {
 public:
  // Loads the library; EArchiver naming the library files when neither loads.
  TYZ1();

  static void LoadDll();
  static void FreeDll();
  // The library's password for archives listed or checked without one (loading the library);
  // EArchiver when it takes none.
  static void SetDefaultPassword(const std::string& password);
  // True when the file is a Yz1 archive that needs a password (loading the library).
  static bool NeedsPassword(const std::string& fileName);
  // True when the last listing asked for a password and was given one at the prompt (one that
  // did not open the archive, when the listing failed for want of a password).
  static bool PromptAnswered();
  static const TArchiverClass Class;

  HARC FindOpen(HWND hwnd, const std::string& archiveName, DWORD mode) override;
  int FindFirst(HARC harc, TIndivisualInfo& info, const std::string& wildName) override;
  int FindNext(HARC harc, TIndivisualInfo& info) override;
  int FindClose(HARC harc) override;
  int UnpackFiles(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                  const std::string& baseFolder, const TFileArray& files, bool useResFile,
                  std::string& output) override;
  int PackFiles(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                const std::string& baseFolder, const TFileArray& files, bool useResFile,
                std::string& output) override;
  // Stub (found on the search path), then the archive, then the archive's length (32 bits,
  // most significant byte first), written to the archive's name with ".exe".
  int MakeSfx(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
              const std::string& destFolder, std::string& output) override;
  int CheckArchive(const std::string& archiveName, int mode, int extraMode) override;
  bool SetOwnerWindowEx(HWND hwnd, LPARCHIVERPROC proc) override;
  bool KillOwnerWindowEx(HWND hwnd) override;

  // verb + the switches of options + quoted archive and base folder + file names.
  std::string BuildCmdLine(const std::string& verb, const std::string& archiveName,
                           const TArchiverOptions& options, const std::string& baseFolder,
                           const TFileArray& files, bool useResFile);
  // The library's command entry; re-enables hwnd when the call raises.
  int Yz1(HWND hwnd, const std::string& cmdLine, std::string& output);
};

// True when the file is an archive the Yz1 library opens; never raises.
bool IsYz1Archive(const std::string& fileName);
