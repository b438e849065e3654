#include "scmake.h"

#include <vector>

#include <objbase.h>
#include <shobjidl.h>
#include <windows.h>

#include "pathutils.h"

namespace {

// The persist-file interface takes the link's file name in UTF-16, in a buffer of this many
// characters, terminator included.
constexpr int kNameBufferChars = MAX_PATH;
// The texts read back from a link are taken through 8-bit buffers of this size.
constexpr int kTextBufferBytes = MAX_PATH;
// Texts are read through a far larger buffer first, so that one that would not fit the
// 260-byte buffer is seen as such instead of coming back cut.
constexpr int kProbeBytes = 0x20000;

constexpr int kShowMaximized = 3;
constexpr int kShowMinNoActive = 7;
constexpr int kShowNormal = 5;

constexpr uint16_t kScShift = 0x2000;
constexpr uint16_t kScCtrl = 0x4000;
constexpr uint16_t kScAlt = 0x8000;
constexpr uint16_t kScKeyMask = 0x1FFF;

// The name in UTF-16, or false when it needs more than the buffer holds.
bool ToWideName(const std::string& name, WCHAR (&buffer)[kNameBufferChars]) {
  return MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, buffer, kNameBufferChars) > 0;
}

// Reads one text of the link; false when it does not fit the 260-byte buffer.
template <class Getter>
bool ReadText(std::string& out, Getter get) {
  std::vector<char> buffer(kProbeBytes, '\0');
  get(buffer.data(), kProbeBytes);
  out.assign(buffer.data());
  return out.size() < static_cast<size_t>(kTextBufferBytes);
}

template <class T>
void ReleaseIf(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

}  // namespace

TSCMake::TSCMake(TComponent* AOwner) : TComponent(AOwner) {
  // One initialisation per instance, balanced by the destructor; its result does not matter.
  CoInitialize(nullptr);
}

TSCMake::~TSCMake() { CoUninitialize(); }

WNDSTATE TSCMake::GetWndState() const {
  if (FShowCmd == kShowMaximized) return Maximize;
  if (FShowCmd == kShowMinNoActive) return Minimize;
  return Normal;
}

void TSCMake::SetWndState(WNDSTATE value) {
  if (value == Maximize) {
    FShowCmd = kShowMaximized;
  } else if (value == Minimize) {
    FShowCmd = kShowMinNoActive;
  } else {
    FShowCmd = kShowNormal;
  }
}

uint16_t TSCMake::GetSCKey() const {
  uint16_t key = FHotKey & 0xFF;
  uint16_t modifiers = FHotKey >> 8;
  if (modifiers & HOTKEYF_SHIFT) key |= kScShift;
  if (modifiers & HOTKEYF_CONTROL) key |= kScCtrl;
  if (modifiers & HOTKEYF_ALT) key |= kScAlt;
  return key;
}

void TSCMake::SetSCKey(uint16_t value) {
  FHotKey = value & kScKeyMask;
  if (FHotKey == 0) return;
  uint16_t modifiers = 0;
  if (value & kScShift) modifiers |= HOTKEYF_SHIFT;
  if (value & kScAlt) modifiers |= HOTKEYF_ALT;
  if (value & kScCtrl) modifiers |= HOTKEYF_CONTROL;
  FHotKey |= modifiers << 8;
}

void TSCMake::ReadSettings(const TSCMakeSettings& settings) {
  if (settings.SCDir) SCDir = *settings.SCDir;
  if (settings.SCName) SCName = *settings.SCName;
  if (settings.LinkPath) LinkPath = *settings.LinkPath;
  if (settings.WorkDir) WorkDir = *settings.WorkDir;
  if (settings.WndState) SetWndState(*settings.WndState);
  if (settings.SCKey) SetSCKey(*settings.SCKey);
  if (settings.IconPath) IconPath = *settings.IconPath;
  if (settings.IconNo) IconNo = *settings.IconNo;
  if (settings.Argument) Argument = *settings.Argument;
}

int32_t TSCMake::CreateLink() {
  if (SCName.empty() || SCDir.empty() || LinkPath.empty()) return -1;
  // A hot key without its key code is no hot key: the modifiers go too.
  if ((FHotKey & 0xFF) == 0) FHotKey = 0;

  IShellLinkA* link = nullptr;
  HRESULT hr =
      CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, reinterpret_cast<void**>(&link));
  if (FAILED(hr)) return hr;
  link->SetPath(LinkPath.c_str());
  link->SetWorkingDirectory(WorkDir.c_str());
  link->SetShowCmd(FShowCmd);
  link->SetHotkey(FHotKey);
  link->SetIconLocation(IconPath.c_str(), IconNo);
  link->SetArguments(Argument.c_str());

  IPersistFile* file = nullptr;
  hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(hr)) {
    WCHAR name[kNameBufferChars];
    // A name that needs more than the buffer is refused, not cut: a cut name would save the
    // link somewhere else.
    if (ToWideName(SCDir + "\\" + SCName + ".lnk", name)) {
      hr = file->Save(name, TRUE);
    } else {
      hr = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    }
  }
  ReleaseIf(file);
  ReleaseIf(link);
  return hr;
}

int32_t TSCMake::AnalizeLink(std::string path) {
  if (ExtractFileExt(path) != ".lnk") return -1;
  WCHAR name[kNameBufferChars];
  if (!ToWideName(path, name)) return -1;

  IShellLinkA* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&link))))
    return -1;
  IPersistFile* file = nullptr;
  bool ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
            SUCCEEDED(file->Load(name, STGM_READ));

  // Everything is read first and taken only when all of it fits, so that no member changes
  // on a failure and no text comes back cut.
  std::string target, workDir, iconPath, argument;
  int show = 0, iconNo = 0;
  WORD hotKey = 0;
  if (ok) {
    WIN32_FIND_DATAA found;
    ok = ReadText(target, [&](char* b, int n) { link->GetPath(b, n, &found, SLGP_UNCPRIORITY); }) &&
         ReadText(workDir, [&](char* b, int n) { link->GetWorkingDirectory(b, n); }) &&
         ReadText(iconPath, [&](char* b, int n) { link->GetIconLocation(b, n, &iconNo); }) &&
         ReadText(argument, [&](char* b, int n) { link->GetArguments(b, n); });
    link->GetShowCmd(&show);
    link->GetHotkey(&hotKey);
  }
  ReleaseIf(file);
  ReleaseIf(link);
  if (!ok) return -1;

  SCName = ChangeFileExt(ExtractFileName(path), "");
  SCDir = ExtractFileDir(path);
  LinkPath = target;
  WorkDir = workDir;
  FShowCmd = show;
  FHotKey = hotKey;
  IconPath = iconPath;
  IconNo = iconNo;
  Argument = argument;
  return 0;
}
