/*
 * Drives the Yz1 library through TYZ1Dll, which adds a password prompt loop and a default-password
 * call to TArchiverDll, and through TYZ1, the driver. LoadYz1Library tries the two library names
 * in order, keeps the first binding that loads in Yz1Dll, and otherwise throws an error naming
 * them. Binding() calls it every time, so a driver rebinds after TYZ1::FreeDll has deleted the
 * binding. FindOpen stores the owner window in the binding so that FindFirst can show the password
 * dialog against it. MakeSfx writes stub, archive and a 4-byte length itself.
 */
#include "yz132.h"

#include <cstring>
#include <memory>
#include <vector>

#include "archivertypes.h"
#include "atomicfile.h"
#include "filters.h"
#include "pathutils.h"
#include "streams.h"
#include "strutils.h"

// Tried in this order; a name set to null is skipped and left out of the error text.
const char* Yz1DllName1 = "YYZ32.DLL";
const char* Yz1DllName2 = "YZ1.DLL";
TYZ1Dll* Yz1Dll = nullptr;

namespace {
// "YZ1 形式書庫"
const char* const KindName = "YZ1 \x8C`\x8E\xAE\x8F\x91\x8C\xC9";
// "Yz1 形式書庫を扱うには " ... " か " ... " が必要です。"
const char* const NeedDllHead = "Yz1 \x8C`\x8E\xAE\x8F\x91\x8C\xC9\x82\xF0\x88\xB5\x82\xA4\x82\xC9\x82\xCD ";
const char* const NameOr = " \x82\xA9 ";
// Closes both the library message and the DOS stub message.
const char* const NeedTail = " \x82\xAA\x95K\x97v\x82\xC5\x82\xB7\x81" "B";
// "yz1 書庫からのWin32自己解凍書庫の作成には yzw32cui.sfx か yzdec.exe が必要です。"
const char* const NeedWin32Stub =
    "yz1 \x8F\x91\x8C\xC9\x82\xA9\x82\xE7\x82\xCCWin32\x8E\xA9\x8C\xC8\x89\xF0\x93\x80\x8F\x91\x8C\xC9\x82\xCC\x8D\xEC"
    "\x90\xAC\x82\xC9\x82\xCD yzw32cui.sfx \x82\xA9 yzdec.exe \x82\xAA\x95K\x97v\x82\xC5\x82\xB7\x81" "B";
// "yz1 書庫からのDOS自己解凍書庫の作成には "
const char* const NeedDosStubHead =
    "yz1 \x8F\x91\x8C\xC9\x82\xA9\x82\xE7\x82\xCC" "DOS\x8E\xA9\x8C\xC8\x89\xF0\x93\x80\x8F\x91\x8C\xC9\x82\xCC\x8D\xEC"
    "\x90\xAC\x82\xC9\x82\xCD ";
// Used both for the file search and inside the error text, so the two always agree.
const char* const DosStub = "yzdos16.sfx";

// A FindFirst result equal to this starts the password prompt loop.
constexpr int PasswordNeeded = 0x800A;
// Caps the dialogs per FindFirst call; after the fourth answer the last result is returned as it
// is.
constexpr int MaxPasswordPrompts = 4;
constexpr DWORD PasswordBufferSize = 256;

typedef int(WINAPI* TSetDefaultPasswordProc)(HARC harc, LPCSTR password);
typedef int(WINAPI* TPasswordDialogProc)(HWND hwnd, LPSTR buffer, DWORD size);

template <class Proc>
Proc As(FARPROC slot) {
  // Converts a resolved export slot to the typed function pointer by way of a plain function
  // pointer type.
  return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(slot));
}

// Tries one library name; the binding when it loaded.
TYZ1Dll* TryLoad(const char* name) {
  if (!name) return nullptr;
  // The unique_ptr deletes the binding when LoadDll throws, and release hands ownership to Yz1Dll
  // only on success.
  auto dll = std::make_unique<TYZ1Dll>(name);
  try {
    dll->LoadDll();
  } catch (...) {
    return nullptr;
  }
  return dll.release();
}

void LoadYz1Library() {
  if (Yz1Dll) return;
  Yz1Dll = TryLoad(Yz1DllName1);
  if (Yz1Dll) return;
  Yz1Dll = TryLoad(Yz1DllName2);
  if (Yz1Dll) return;
  // The error names both libraries, one of them, or none, depending on which names are non-null.
  std::string names;
  if (Yz1DllName1 && Yz1DllName2)
    names = std::string(Yz1DllName1) + NameOr + Yz1DllName2;
  else if (Yz1DllName1)
    names = Yz1DllName1;
  else if (Yz1DllName2)
    names = Yz1DllName2;
  throw EArchiver(NeedDllHead + names + NeedTail);
}

// The binding, loaded again when the library was released while a driver still lives.
TYZ1Dll& Binding() {
  LoadYz1Library();
  return *Yz1Dll;
}

// Full path of a module on the standard search path, or empty.
std::string FindModule(const char* name) {
  char path[512] = {};
  DWORD n = SearchPathA(nullptr, name, nullptr, sizeof path, path, nullptr);
  // A zero or truncated result counts as not found, since SearchPathA reports the needed size when
  // the buffer is too small.
  if (n == 0 || n >= sizeof path) return std::string();
  return std::string(path, n);
}

void CopyAll(TStream& from, TStream& to) {
  // Copies in 1 MiB chunks until Read returns zero or less.
  std::vector<char> buffer(1 << 20);
  for (;;) {
    int32_t n = from.Read(buffer.data(), static_cast<int32_t>(buffer.size()));
    if (n <= 0) break;
    to.WriteBuffer(buffer.data(), n);
  }
}

// Writes stub + archive + length in place of outName, all of it or nothing (atomicfile.h), so a
// failure never leaves a partial program.
void WriteSfx(const std::string& stubName, const std::string& archiveName, const std::string& outName) {
  // The archive is opened and sized before the atomic write starts, so an oversized archive throws
  // before the output is touched.
  TFileStream archive(archiveName, fmOpenRead | fmShareDenyWrite);
  int64_t archiveSize = archive.Size();
  // The trailer has 32 bits; a longer archive could not be found again behind the stub.
  if (archiveSize < 0 || archiveSize > 0xFFFFFFFFll)
    throw EArchiver("The archive \"" + archiveName + "\" is too large for a self-extracting archive (4 GiB at most).");
  WriteFileAtomically(outName, [&](TStream& out) {
    TFileStream stub(stubName, fmOpenRead | fmShareDenyWrite);
    CopyAll(stub, out);
    CopyAll(archive, out);
    // The length is written most significant byte first; a 0x00012345-byte archive gets the bytes
    // 00 01 23 45.
    const uint32_t n = static_cast<uint32_t>(archiveSize);
    const unsigned char trailer[4] = {static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
                                      static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
    out.WriteBuffer(trailer, 4);
    // Position should equal Size after the last write; any difference throws.
    if (out.Size() != out.Position()) throw EWriteError("Stream write error");
  });
}
}  // namespace

// ---- TYZ1Dll

TYZ1Dll::TYZ1Dll(const std::string& dllName) : TArchiverDll(KindName, dllName, "Yz1") {}

HARC TYZ1Dll::OpenArchive(HWND hwnd, const std::string& fileName, DWORD mode) {
  // Stored for the password dialog that FindFirst may show later.
  OwnerWindow = hwnd;
  return TArchiverDll::OpenArchive(hwnd, fileName, mode);
}

int TYZ1Dll::FindFirst(HARC harc, const std::string& wildName, TIndivisualInfo& info) {
  int result = TArchiverDll::FindFirst(harc, wildName, info);
  // The counter is reset on every call, so PromptAnswered reflects only the latest FindFirst.
  PasswordsAnswered = 0;
  // For example, two wrong answers and then a right one count 3 answers, and the result of the
  // third retry is returned.
  for (int asked = 0; result == PasswordNeeded && asked < MaxPasswordPrompts; ++asked) {
    // When the dialog export cannot be resolved, the loop stops and the need-password result is
    // returned.
    if (!Resolve(FPasswordDialog, "PasswordDialog", false)) break;
    char password[PasswordBufferSize] = {};
    int answer = As<TPasswordDialogProc>(FPasswordDialog)(OwnerWindow, password, PasswordBufferSize);
    if (answer >= 0) {
      // The last byte is forced to zero so the password is terminated whatever the dialog wrote.
      password[PasswordBufferSize - 1] = 0;
      SetDefaultPassword(harc, password);
      ++PasswordsAnswered;
    }
    // The password has been handed over; do not leave it on the stack.
    volatile char* wipe = password;
    for (DWORD i = 0; i < PasswordBufferSize; ++i) wipe[i] = 0;
    // A negative answer ends the loop without a retry and returns the need-password result.
    if (answer < 0) break;
    result = TArchiverDll::FindFirst(harc, wildName, info);
  }
  return result;
}

bool TYZ1Dll::SetDefaultPassword(HARC harc, LPCSTR password) {
  // Returns false only when the export cannot be resolved; the library's own return value is
  // ignored.
  if (!Resolve(FSetDefaultPassword, "SetDefaultPassword", false)) return false;
  As<TSetDefaultPasswordProc>(FSetDefaultPassword)(harc, password);
  return true;
}

void TYZ1Dll::FreeDll() {
  // The cached slots are cleared so that a later load resolves them again from the new module.
  FSetDefaultPassword = nullptr;
  FPasswordDialog = nullptr;
  TArchiverDll::FreeDll();
}

// ---- TYZ1

const TArchiverClass TYZ1::Class = ArchiverClassOf<TYZ1>("TYZ1");

TYZ1::TYZ1() : TArchiver(Class) {}

void TYZ1::LoadDll() { LoadYz1Library(); }

void TYZ1::SetDefaultPassword(const std::string& password) {
  // Passes a null archive handle and throws when the library has no such export.
  if (!Binding().SetDefaultPassword(nullptr, password.c_str()))
    throw EArchiver("The Yz1 library takes no default password.");
}

bool TYZ1::NeedsPassword(const std::string& fileName) {
  constexpr int Protected = 2;  // the library's answer for an archive with a password
  return Binding().GetArchiveType(ExpandFileName(fileName)) == Protected;
}

// Returns false when no binding is loaded.
bool TYZ1::PromptAnswered() { return Yz1Dll && Yz1Dll->PasswordsAnswered > 0; }

void TYZ1::FreeDll() {
  // Yz1Dll is cleared before the delete, so the next Binding() loads a fresh binding instead of
  // reaching the deleted one.
  TYZ1Dll* dll = Yz1Dll;
  Yz1Dll = nullptr;
  delete dll;
}

HARC TYZ1::FindOpen(HWND hwnd, const std::string& archiveName, DWORD mode) {
  return Binding().OpenArchive(hwnd, ExpandFileName(archiveName), mode);
}

int TYZ1::FindFirst(HARC harc, TIndivisualInfo& info, const std::string& wildName) {
  return Binding().FindFirst(harc, wildName, info);
}

int TYZ1::FindNext(HARC harc, TIndivisualInfo& info) { return Binding().FindNext(harc, info); }

int TYZ1::FindClose(HARC harc) { return Binding().CloseArchive(harc); }

std::string TYZ1::BuildCmdLine(const std::string& verb, const std::string& archiveName,
                               const TArchiverOptions& options, const std::string& baseFolder,
                               const TFileArray& files, bool useResFile) {
  TCmdOpt cmdLine;
  // The m option is mapped: 0 or 2 gives y=2, 1 gives y=1, 9 gives y=0, and anything else gives
  // y=-1. A y of 2 also forces c to 2, so m=0 with c=5 sends c2 and y2.
  int cv = options.c;
  int yv;
  switch (options.m) {
    case 0:
    case 2:
      yv = 2;
      break;
    case 1:
      yv = 1;
      break;
    case 9:
      yv = 0;
      break;
    default:
      yv = -1;
  }
  if (yv == 2) cv = 2;
  // This switch always comes first, for every verb.
  cmdLine.Add("-+");
  cmdLine.AddIntOpt("c", cv);
  cmdLine.AddIntOpt("y", yv);
  // The library is told to suppress its dialogs when n is positive or a callback is enabled.
  cmdLine.AddBolOpt("i", options.n > 0 || CallBackEnabled());
  cmdLine.AddIntOpt("z", options.p);
  cmdLine.AddIntOpt("x", options.x);
  cmdLine.Add(options.UserOptions);
  AddFileSpec1(cmdLine, archiveName, baseFolder);
  AddFileSpec2(cmdLine, options, useResFile, files);
  return verb + cmdLine.Text();
}

int TYZ1::Yz1(HWND hwnd, const std::string& cmdLine, std::string& output) {
  try {
    // An empty output string passes no buffer and a size of zero.
    return Binding().ArchiverProc(hwnd, cmdLine, output.empty() ? nullptr : output.data(),
                                  static_cast<DWORD>(output.size()));
  } catch (...) {
    // A library that fails inside may have disabled its owner for a dialog.
    EnableWindow(hwnd, TRUE);
    throw;
  }
}

int TYZ1::UnpackFiles(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                      const std::string& baseFolder, const TFileArray& files, bool useResFile, std::string& output) {
  CommandLine = BuildCmdLine("x", archiveName, options, baseFolder, files, useResFile);
  return Yz1(hwnd, CommandLine, output);
}

int TYZ1::PackFiles(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                    const std::string& baseFolder, const TFileArray& files, bool useResFile, std::string& output) {
  CommandLine = BuildCmdLine("c", archiveName, options, baseFolder, files, useResFile);
  return Yz1(hwnd, CommandLine, output);
}

int TYZ1::MakeSfx(HWND, const std::string& archiveName, TArchiverOptions& options, const std::string& destFolder,
                  std::string&) {
  std::string stub;
  // A positive gw looks for yzw32cui.sfx and then yzdec.exe; otherwise only the DOS stub is tried.
  if (options.gw > 0) {
    stub = FindModule("yzw32cui.sfx");
    if (stub.empty()) stub = FindModule("yzdec.exe");
    if (stub.empty()) throw EArchiver(NeedWin32Stub);
  } else {
    stub = FindModule(DosStub);
    if (stub.empty()) throw EArchiver(NeedDosStubHead + std::string(DosStub) + NeedTail);
  }
  // The extension is replaced, and destFolder keeps only the file name. For example, C:\a\b.yz1
  // with D:\out gives D:\out\b.exe.
  std::string outName = ChangeFileExt(archiveName, ".exe");
  if (!destFolder.empty()) outName = MakeFileName(destFolder, ExtractFileName(outName));
  WriteSfx(stub, archiveName, outName);
  return 0;
}

int TYZ1::CheckArchive(const std::string& archiveName, int mode, int extraMode) {
  // The two modes are added together before they reach the library.
  return Binding().CheckArchive(archiveName, mode + extraMode);
}

bool TYZ1::SetOwnerWindowEx(HWND hwnd, LPARCHIVERPROC proc) {
  // The owner window is recorded before the library call and cleared after KillOwnerWindowEx,
  // whatever the result.
  OwnerWindow = hwnd;
  return Binding().SetOwnerWindowEx(hwnd, proc) != 0;
}

bool TYZ1::KillOwnerWindowEx(HWND hwnd) {
  bool result = Binding().KillOwnerWindowEx(hwnd) != 0;
  OwnerWindow = nullptr;
  return result;
}

bool IsYz1Archive(const std::string& fileName) {
  try {
    LoadYz1Library();
    std::string path = ExpandFileName(fileName);
    // A missing file returns false before the library opens anything.
    if (!FileExists(path)) return false;
    HARC harc = Yz1Dll->OpenArchive(nullptr, path, 0x800002);
    // The handle is closed at once; the answer is only whether the open returned a handle.
    Yz1Dll->CloseArchive(harc);
    return harc != nullptr;
  } catch (...) {
    return false;
  }
}

namespace {
// Adapts IsYz1Archive to the content-test table, mapping true to atYz1 and false to atNone.
TArchiverType Yz1ContentTest(const std::string& fileName) { return IsYz1Archive(fileName) ? atYz1 : atNone; }

// Joins the archiver-type table when the layer is linked (it is linked whole).
[[maybe_unused]] const bool Joined = (RegisterArchiverClass(atYz1, &TYZ1::Class), JoinReleaseArchiverDLL(TYZ1::Class),
                                      RegisterContentTest(atYz1, &Yz1ContentTest), true);
}  // namespace
