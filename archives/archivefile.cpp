/*
 * Implements TArchiveFile, which keeps the archive name, the selected type and its driver, the
 * output buffer and a find handle, and sends nearly every request through Run. Run may detect the
 * type from content, insists on a driver, hooks the progress window when asked, calls the driver,
 * copies the driver's command line and unhooks. Only after unhooking does Run re-raise any
 * exception the OnProgress handler threw during the library's callbacks. Progress arrives as the
 * registered wm_arcextract message on a hidden window made on first use. PackFiles may first
 * filter the file list itself and then pack one list of names.
 */
#include "archivefile.h"

#include "filters.h"

// Registered by the first EnableEvents that has a handler; while it is 0, ArchiverWndProc ignores
// every message.
UINT WM_ARCEXTRACT = 0;

namespace {
// "書庫の形式を特定できませんでした。"
const char* const UnknownType =
    "\x8F\x91\x8C\xC9\x82\xCC\x8C`\x8E\xAE\x82\xF0\x93\xC1\x92\xE8\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82\xC5"
    "\x82\xB5\x82\xBD\x81" "B";
// "書庫の形式を判別できません。"
const char* const NoDriver =
    "\x8F\x91\x8C\xC9\x82\xCC\x8C`\x8E\xAE\x82\xF0\x94\xBB\x95\xCA\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81" "B";

// Runs its action when the scope is left, also by an exception.
template <class F>
struct Finally {
  F Action;
  ~Finally() { Action(); }
};
template <class F>
Finally(F) -> Finally<F>;
}  // namespace

// The name starts as NotGiven and the type as atAutoDetect with no driver, so requests fail in
// CheckArchiverType until a name, type or detection supplies a driver.
TArchiveFile::TArchiveFile(TComponent* AOwner)
    : TComponent(AOwner), FOptions(std::make_unique<TArchiverOptions>()), FFileName(NotGiven) {}

TArchiveFile::~TArchiveFile() {
  if (FWindowHandle) DeallocateHWnd(FWindowHandle);
  FDriver.reset();
  FOptions.reset();
}

void TArchiveFile::SetArchiverType(TArchiverType value) {
  // While designing, the value is only stored: no driver is created and no library is loaded.
  if (InState(csDesigning)) {
    FArchiverType = value;
    return;
  }
  // atNone is ignored; the current type and driver stay.
  if (value == atNone) return;
  // atAutoDetect keeps the current driver; a later request that asks for detection may replace it.
  if (value == atAutoDetect) {
    FArchiverType = value;
    return;
  }
  const TArchiverClass* cls = ArchiverClassOfType(value);
  if (!cls) {
    // A family without a driver: only a stored setting may name it.
    if (!InState(csLoading)) throw EArchiver(UnknownType);
    FArchiverType = value;
    return;
  }
  // If creation raises, FDriver and FArchiverType both stay unchanged.
  std::unique_ptr<TArchiver> driver(cls->Create());
  FDriver = std::move(driver);
  FArchiverType = value;
}

void TArchiveFile::SetFileName(const std::string& value) {
  // The type is set before the name is stored, so a failing driver load also leaves the old name
  // in place.
  SetArchiverType(::DetectArchiverType(value, true));
  FFileName = value;
}

void TArchiveFile::SetOutputSize(int value) {
  // Zero or negative sizes give an empty buffer; the buffer is zero-filled, so its text reads
  // empty until the library writes.
  FOutput.assign(value > 0 ? static_cast<size_t>(value) : 0, '\0');
}

void TArchiveFile::ReadSettings(const TArchiveFileSettings& settings) {
  // The loading state lets SetArchiverType accept a type without a driver; EndLoading runs whether
  // or not a setter raises.
  BeginLoading();
  try {
    if (settings.FileName) SetFileName(*settings.FileName);
    if (settings.ArchiverType) SetArchiverType(*settings.ArchiverType);
    if (settings.OutputSize) SetOutputSize(*settings.OutputSize);
  } catch (...) {
    EndLoading();
    throw;
  }
  EndLoading();
}

void TArchiveFile::CheckArchiverType() {
  if (!FDriver) throw EArchiver(NoDriver);
}

void TArchiveFile::DetectArchiverType() {
  // Only atAutoDetect triggers detection; once detection yields a real type, later requests skip
  // it. A result of atNone keeps atAutoDetect, so the next request tries again.
  if (FArchiverType != atAutoDetect) return;
  SetArchiverType(::DetectArchiverType(FFileName, false));
}

void TArchiveFile::ArchiverWndProc(TMessage& message) {
  if (WM_ARCEXTRACT == 0 || message.Msg != WM_ARCEXTRACT) return;  // the default answer stands
  bool abort = false;
  // Only the first handler exception of a request is kept; later ones just abort again.
  try {
    if (OnProgress) OnProgress(this, static_cast<int>(message.WParam),
                               reinterpret_cast<TExtractingInfoEx*>(message.LParam), abort);
  } catch (...) {
    // Stop the library and raise the handler's exception once it has returned.
    if (!FProgressError) FProgressError = std::current_exception();
    abort = true;
  }
  // A Result of 1 asks the library to abort, 0 lets it continue.
  message.Result = abort ? 1 : 0;
}

void TArchiveFile::EnableEvents() {
  // DisableEvents makes the same handler check, so hooking and unhooking stay paired.
  if (!OnProgress) return;
  // Without a window or the library's consent the request simply runs without events.
  try {
    if (WM_ARCEXTRACT == 0) WM_ARCEXTRACT = RegisterWindowMessageA("wm_arcextract");
    // The window is allocated once and kept until the destructor releases it.
    if (!FWindowHandle) FWindowHandle = AllocateHWnd([this](TMessage& m) { ArchiverWndProc(m); });
    FDriver->SetOwnerWindowEx(FWindowHandle, nullptr);
  } catch (const std::exception&) {
  }
}

void TArchiveFile::DisableEvents() {
  if (!OnProgress || !FDriver) return;
  try {
    // Failures are swallowed because this runs from Run's cleanup destructor, which must not
    // throw.
    FDriver->KillOwnerWindowEx(FWindowHandle);
  } catch (const std::exception&) {
  }
}

template <class Call>
int TArchiveFile::Run(bool detect, bool events, Call call) {
  if (detect) DetectArchiverType();
  CheckArchiverType();
  FProgressError = nullptr;
  if (events) EnableEvents();
  int result;
  {
    // Runs on return and on throw: the driver's command line is copied even for a failing call,
    // and the window is unhooked before a stored exception is raised.
    Finally done{[&] {
      FCommandLine = FDriver ? FDriver->CommandLine : std::string();
      if (events) DisableEvents();
    }};
    result = call();
  }
  // A handler exception outranks the library's result: if the handler throws while the library
  // returns 0, the request raises that exception.
  if (FProgressError) {
    std::exception_ptr error = FProgressError;
    FProgressError = nullptr;
    std::rethrow_exception(error);
  }
  return result;
}

// Unpacking never runs detection, so with atAutoDetect it needs a driver chosen earlier.
int TArchiveFile::UnpackFiles(HWND hwnd, TArchiverOptions* options, const std::string& baseFolder,
                              const TFileArray& files) {
  return Run(false, true, [&] {
    TArchiverOptions& opts = OptionsOr(options);
    return FDriver->UnpackFiles(hwnd, FFileName, opts, baseFolder, files,
                                InResFileUsage(opts.ResFileUsage, ruOnUnpack), FOutput);
  });
}

int TArchiveFile::UnpackToMem(HWND hwnd, TArchiverOptions* options, const std::string& entryName, LPBYTE buffer,
                              DWORD bufferSize, DWORD* writtenSize) {
  return Run(false, true, [&] {
    return FDriver->UnpackToMem(hwnd, FFileName, OptionsOr(options), entryName, buffer, bufferSize, writtenSize);
  });
}

// Run does not detect here; DetectArchiverType runs once below and returns at once unless the type
// is atAutoDetect.
int TArchiveFile::PackFiles(HWND hwnd, TArchiverOptions* options, const std::string& baseFolder,
                            const TFileArray& files) {
  TArchiverOptions& opts = OptionsOr(options);
  DetectArchiverType();
  CheckArchiverType();
  // A missing library fails here, before any file is scanned.
  FDriver->BeforePack();
  // pfArchiver leaves file selection to the library: the given list goes straight through.
  if (opts.PackFilter == pfArchiver) {
    return Run(false, true, [&] {
      return FDriver->PackFiles(hwnd, FFileName, opts, baseFolder, files, InResFileUsage(opts.ResFileUsage, ruOnPack),
                                FOutput);
    });
  }

  // The filter and the jx clearing below work on copy, not on opts.
  TArchiverOptions copy;
  copy.Assign(opts);
  TFilterProgress progress;
  if (OnProgress)
    progress = [this](int state, TExtractingInfoEx* info, bool& abort) { OnProgress(this, state, info, abort); };
  bool abort = false;
  std::unique_ptr<TStringList> names = PackFileFilter(progress, copy, baseFolder, files, abort);
  // When the handler aborts, the library is never called and FOutput and FCommandLine keep their
  // previous values.
  if (abort) return PackFilterAborted;
  if (names->Count() == 0) {
    // Nothing left to pack: no library call, an empty output text.
    if (!FOutput.empty()) FOutput[0] = 0;
    // No command line was built, so the driver's previous one is reported.
    FCommandLine = FDriver->CommandLine;
    return 0;
  }
  copy.jx.Clear();
  return Run(false, true, [&] {
    // The filtered names travel as one list element wrapping the string list; names outlives the
    // call because this scope owns it.
    TVarRec list(names.get());
    return FDriver->PackFiles(hwnd, FFileName, copy, baseFolder, TFileArray(&list, 1),
                              InResFileUsage(copy.ResFileUsage, ruOnPack), FOutput);
  });
}

int TArchiveFile::RemoveItems(HWND hwnd, TArchiverOptions* options, const std::string& baseFolder,
                              const TFileArray& files) {
  return Run(true, true, [&] {
    TArchiverOptions& opts = OptionsOr(options);
    return FDriver->RemoveItems(hwnd, FFileName, opts, baseFolder, files,
                                InResFileUsage(opts.ResFileUsage, ruOnRemoveItem), FOutput);
  });
}

int TArchiveFile::UpdateArchive(HWND hwnd, TArchiverOptions* options, const std::string& baseFolder,
                                const TFileArray& files) {
  return Run(true, true, [&] {
    TArchiverOptions& opts = OptionsOr(options);
    return FDriver->UpdateArchive(hwnd, FFileName, opts, baseFolder, files,
                                  InResFileUsage(opts.ResFileUsage, ruOnUpdate), FOutput);
  });
}

int TArchiveFile::MakeSfx(HWND hwnd, TArchiverOptions* options, const std::string& destFolder) {
  return Run(false, true, [&] { return FDriver->MakeSfx(hwnd, FFileName, OptionsOr(options), destFolder, FOutput); });
}

int TArchiveFile::CheckArchive(int mode, int extraMode) {
  return Run(true, false, [&] { return FDriver->CheckArchive(FFileName, mode, extraMode); });
}

// The handle is kept for FindFirst, FindNext and FindClose, which skip detection.
int TArchiveFile::FindOpen(HWND hwnd, DWORD mode) {
  return Run(true, false, [&] {
    FFindHandle = FDriver->FindOpen(hwnd, FFileName, mode);
    return FFindHandle ? 0 : 1;
  });
}

int TArchiveFile::FindFirst(const std::string& wildName, TIndivisualInfo& info) {
  return Run(false, false, [&] {
    // Without an open archive there is nothing to list; the library never sees handle 0.
    if (!FFindHandle) return -1;
    return FDriver->FindFirst(FFindHandle, info, wildName);
  });
}

int TArchiveFile::FindNext(TIndivisualInfo& info) {
  return Run(false, false, [&] {
    if (!FFindHandle) return -1;
    return FDriver->FindNext(FFindHandle, info);
  });
}

int TArchiveFile::FindClose() {
  return Run(false, false, [&] {
    // The handle is cleared before the library call, so even a raising close leaves no handle, and
    // a second FindClose returns 0.
    HARC handle = FFindHandle;
    FFindHandle = nullptr;
    return handle ? FDriver->FindClose(handle) : 0;
  });
}
