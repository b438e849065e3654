// TArchiveFile: one component that lists, extracts, creates, updates and checks archives of many
// families through the driver of its ArchiverType.
#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <windows.h>

#include "archiver.h"
#include "archivertypes.h"
#include "classes.h"
#include "messagewindow.h"

// Sender, State (the message's first parameter), the library's progress record, and Abort
// (false on entry; set it to stop the library).
using TArchiverProgressEvent =
    std::function<void(TObject* Sender, int State, TExtractingInfoEx* lpEis, bool& Abort)>;

// Result of PackFiles when the progress handler aborted the selection of files.
constexpr int PackFilterAborted = 32800;

// The registered "wm_arcextract" message, 0 until the first component needs it.
extern UINT WM_ARCEXTRACT;

// Stored settings as the owner's form holds them; each is applied when present.
struct TArchiveFileSettings {
  std::optional<std::string> FileName;
  std::optional<TArchiverType> ArchiverType;
  std::optional<int> OutputSize;
};

class TArchiveFile : public TComponent {
 public:
  explicit TArchiveFile(TComponent* AOwner);
  ~TArchiveFile() override;

  TArchiverType ArchiverType() const { return FArchiverType; }
  // Creates the driver of the type (loading its library) before dropping the old one.
  void SetArchiverType(TArchiverType value);
  TArchiver* Driver() const { return FDriver.get(); }
  TArchiverOptions& Options() { return *FOptions; }
  const std::string& FileName() const { return FFileName; }
  // Selects the type by extension first (other extensions keep type and driver).
  void SetFileName(const std::string& value);
  const std::string& CommandLine() const { return FCommandLine; }
  // The library's output buffer; its text ends at the first 0.
  const std::string& Output() const { return FOutput; }
  int OutputSize() const { return static_cast<int>(FOutput.size()); }
  void SetOutputSize(int value);
  HWND WindowHandle() const { return FWindowHandle; }
  HARC FindHandle() const { return FFindHandle; }
  TArchiverProgressEvent OnProgress;

  // Reads stored settings as the form loader does: FileName before ArchiverType.
  void ReadSettings(const TArchiveFileSettings& settings);

  // A null options pointer means the component's own Options.
  int UnpackFiles(HWND hwnd, TArchiverOptions* options, const std::string& baseFolder, const TFileArray& files);
  int UnpackToMem(HWND hwnd, TArchiverOptions* options, const std::string& entryName, LPBYTE buffer,
                  DWORD bufferSize, DWORD* writtenSize);
  // PackFilterAborted when the progress handler stopped the file selection.
  int PackFiles(HWND hwnd, TArchiverOptions* options, const std::string& baseFolder, const TFileArray& files);
  int RemoveItems(HWND hwnd, TArchiverOptions* options, const std::string& baseFolder, const TFileArray& files);
  int UpdateArchive(HWND hwnd, TArchiverOptions* options, const std::string& baseFolder, const TFileArray& files);
  int MakeSfx(HWND hwnd, TArchiverOptions* options, const std::string& destFolder);
  // Non-zero when the archive is sound.
  int CheckArchive(int mode, int extraMode);
  // With ArchiverType atAutoDetect: the type recognised from the file's content, if any.
  void DetectArchiverType();
  // 0 when an archive handle was obtained, 1 otherwise.
  int FindOpen(HWND hwnd, DWORD mode);
  // 0 when an entry was found, otherwise the library's code (-1 without an open archive).
  int FindFirst(const std::string& wildName, TIndivisualInfo& info);
  int FindNext(TIndivisualInfo& info);
  int FindClose();

 protected:
  // EArchiver when there is no driver.
  void CheckArchiverType();

 private:
  template <class Call>
  int Run(bool detect, bool events, Call call);
  void EnableEvents();
  void DisableEvents();
  void ArchiverWndProc(TMessage& message);
  TArchiverOptions& OptionsOr(TArchiverOptions* options) { return options ? *options : *FOptions; }

  TArchiverType FArchiverType = atAutoDetect;
  std::unique_ptr<TArchiver> FDriver;
  std::unique_ptr<TArchiverOptions> FOptions;
  std::string FFileName;
  std::string FCommandLine;
  std::string FOutput;
  HWND FWindowHandle = nullptr;
  HARC FFindHandle = nullptr;
  // An exception raised by OnProgress while the library was calling back; raised again once
  // the library has returned, never through the library's own frames.
  std::exception_ptr FProgressError;
};
