/*
 * Shows the shell's folder-browse dialog and reports the folder the user confirmed. Execute turns
 * the root and initial-selection settings into item ID lists through FolderIDList, builds the
 * dialog flags from Options and disables the application window while the dialog runs.
 * BrowseCallback gets the component back from the dialog's lParam, then places the dialog, selects
 * the initial item and passes selection changes to SelectionChanged. ShellResources frees what one
 * Execute allocated, SelectIDList included, whether Execute returns or throws.
 */
#include "shbffex.h"

#include <cstring>

#include "application.h"
#include "forms.h"
#include "strutils.h"

namespace {

// The shell's special-folder number of each root and initial-selection value.
constexpr int kSpecialFolder[] = {
    CSIDL_DESKTOP,  CSIDL_DESKTOP, CSIDL_DRIVES,    CSIDL_DESKTOPDIRECTORY, CSIDL_FAVORITES, CSIDL_PROGRAMS,
    CSIDL_RECENT,   CSIDL_SENDTO,  CSIDL_STARTMENU, CSIDL_STARTUP,          CSIDL_TEMPLATES,
};

// The dialog flag of each option, in option order.
constexpr UINT kOptionFlag[] = {BIF_DONTGOBELOWDOMAIN, BIF_RETURNFSANCESTORS, BIF_RETURNONLYFSDIRS, BIF_STATUSTEXT,
                                BIF_STATUSTEXT};

// Size of BrowseCallback's path buffer, which SHGetPathFromIDListA fills with a MAX_PATH-length
// path.
constexpr size_t kPathBufferSize = 513;

// Holds what Execute got from the shell and gives it back however Execute ends.
struct ShellResources {
  IMalloc* malloc = nullptr;
  IShellFolder* desktop = nullptr;
  LPITEMIDLIST root = nullptr;
  char* display_name = nullptr;
  // Lets the list that GetSelectFolder stores in SelectIDList be freed on every exit, the early
  // returns included.
  LPITEMIDLIST* select = nullptr;  // the component's SelectIDList
  // Frees only when an allocator was obtained, and releases the allocator after every Free made
  // through it. SelectIDList is nulled in every case, so the component never keeps a freed list.
  ~ShellResources() {
    if (malloc) {
      if (display_name) malloc->Free(display_name);
      if (root) malloc->Free(root);
      if (select && *select) malloc->Free(*select);
    }
    if (select) *select = nullptr;
    if (desktop) desktop->Release();
    if (malloc) malloc->Release();
  }
};

}  // namespace

// Defaults: desktop as root, the drives folder selected, only file-system folders returnable,
// dialog over the owner form's client area.
TSHBrowseForFolderEx::TSHBrowseForFolderEx(TComponent* AOwner) : TComponent(AOwner) {
  SelectIDList = nullptr;
  FRootFolder = rfDesktop;
  FSelectFolder = sfDrives;
  Options = TSHBrowseOptions{sboReturnOnlyFSDirs};
  FShowStyle = ssClient;
}

TSHBrowseForFolderEx::~TSHBrowseForFolderEx() = default;

void TSHBrowseForFolderEx::SetShowStyle(TShowStyle Value) {
  if (FShowStyle != Value) FShowStyle = Value;
}
void TSHBrowseForFolderEx::SetSelectFolder(TSelectFolder Value) {
  if (FSelectFolder != Value) FSelectFolder = Value;
}
void TSHBrowseForFolderEx::SetRootFolder(TRootFolder Value) {
  if (FRootFolder != Value) FRootFolder = Value;
}
void TSHBrowseForFolderEx::SetSelectFolderName(const std::string& Value) {
  if (FSelectFolderName != Value) FSelectFolderName = Value;
}
void TSHBrowseForFolderEx::SetRootFolderName(const std::string& Value) {
  if (FRootFolderName != Value) FRootFolderName = Value;
}

void TSHBrowseForFolderEx::SelectionChanged(HWND Wnd, const std::string& Path, std::string& ShowText,
                                            TOKButtonState& OKButtonState) {
  if (OnSelectionChanged) OnSelectionChanged(this, Wnd, Path, ShowText, OKButtonState);
}

// Uses Name only when Manual is set, Name is not empty, it parses and the item is a folder or has
// subfolders. Otherwise it falls back to special folder Csidl, and returns nullptr if that fails
// too.
LPITEMIDLIST TSHBrowseForFolderEx::FolderIDList(IShellFolder* Desktop, bool Manual, const std::string& Name,
                                                int Csidl) {
  LPITEMIDLIST list = nullptr;
  if (Manual && !Name.empty()) {
    std::u16string wide = AnsiToWide(Name);
    ULONG eaten = 0;
    HRESULT hr = Desktop->ParseDisplayName(nullptr, nullptr, wide.data(), &eaten, &list, nullptr);
    if (SUCCEEDED(hr) && list) {
      // Seeded with the bits asked about; GetAttributesOf leaves set only those that hold.
      SFGAOF attributes = SFGAO_FOLDER | SFGAO_HASSUBFOLDER;
      LPCITEMIDLIST one = list;
      if (SUCCEEDED(Desktop->GetAttributesOf(1, &one, &attributes)) &&
          (attributes & (SFGAO_FOLDER | SFGAO_HASSUBFOLDER)))
        return list;
    }
  }
  // A parsed item that was rejected as not a folder is freed before the fallback.
  if (list) CoTaskMemFree(list);
  list = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(Application ? Application->Handle() : nullptr, Csidl, &list))) return nullptr;
  return list;
}

// The enum value indexes kSpecialFolder; for rfManual that entry is the desktop, used when the
// name is empty or unusable.
LPITEMIDLIST TSHBrowseForFolderEx::GetRootFolder(IShellFolder* Desktop) {
  return FolderIDList(Desktop, FRootFolder == rfManual, FRootFolderName, kSpecialFolder[FRootFolder]);
}

LPITEMIDLIST TSHBrowseForFolderEx::GetSelectFolder(IShellFolder* Desktop) {
  return FolderIDList(Desktop, FSelectFolder == sfManual, FSelectFolderName, kSpecialFolder[FSelectFolder]);
}

bool TSHBrowseForFolderEx::Execute() {
  bool result = false;
  // Cleared first, so every false return leaves FolderPath and DisplayName empty.
  FFolderPath.clear();
  FDisplayName.clear();
  // A handler that raises ends the dialog; everything below is given back on the way out.
  ShellResources res;
  res.select = &SelectIDList;
  if (FAILED(SHGetMalloc(&res.malloc)) || !res.malloc) return false;
  if (FAILED(SHGetDesktopFolder(&res.desktop)) || !res.desktop) return false;
  SelectIDList = GetSelectFolder(res.desktop);
  res.root = GetRootFolder(res.desktop);
  if (!res.root) return false;
  res.display_name = static_cast<char*>(res.malloc->Alloc(MAX_PATH));
  if (!res.display_name) return false;
  res.display_name[0] = 0;

  StatusShowsPath = false;
  HWND app = Application ? Application->Handle() : nullptr;
  BROWSEINFOA info{};
  info.hwndOwner = app;
  info.pidlRoot = res.root;
  info.pszDisplayName = res.display_name;
  info.lpszTitle = Caption.c_str();
  info.ulFlags = 0;
  // Walks the options in enum order and ORs in each included option's flag. Example:
  // {sboReturnOnlyFSDirs, sboStatusTextAndShowPath} gives BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT
  // and sets StatusShowsPath; the break skips only sboStatusText.
  for (uint8_t o = sboDontGoBelowDomain; o <= sboStatusText; ++o) {
    auto option = static_cast<TSHBrowseOption>(o);
    if (!Options.Contains(option)) continue;
    info.ulFlags |= kOptionFlag[o];
    if (option == sboStatusTextAndShowPath) {
      StatusShowsPath = true;
      break;  // sboStatusText would add the same flag
    }
  }
  info.lpfn = BrowseCallback;
  // Cast through TObject* so it matches the TObject* that BrowseCallback recovers before its
  // dynamic_cast.
  info.lParam = reinterpret_cast<LPARAM>(static_cast<TObject*>(this));

  // Re-enabled and brought to the front on both the normal and the throwing path. The exception is
  // rethrown, and ShellResources cleans up during unwinding.
  EnableWindow(app, FALSE);
  LPITEMIDLIST chosen = nullptr;
  try {
    chosen = SHBrowseForFolderA(&info);
  } catch (...) {
    EnableWindow(app, TRUE);
    SetForegroundWindow(app);
    throw;
  }
  EnableWindow(app, TRUE);
  SetForegroundWindow(app);

  // The display name is copied before the same buffer receives the file-system path. An item
  // without such a path leaves FolderPath empty while Execute still returns true.
  if (chosen) {
    result = true;
    FDisplayName = res.display_name;
    if (SHGetPathFromIDListA(chosen, res.display_name)) FFolderPath = res.display_name;
    res.malloc->Free(chosen);
  }
  return result;
}

int CALLBACK TSHBrowseForFolderEx::BrowseCallback(HWND Wnd, UINT Msg, LPARAM Param, LPARAM Data) {
  auto* self = dynamic_cast<TSHBrowseForFolderEx*>(reinterpret_cast<TObject*>(Data));
  if (!self) return 0;
  char path[kPathBufferSize];
  // Zeroed so that path is empty for every message but a selection change, and for a selection
  // with no file-system path.
  std::memset(path, 0, sizeof path);
  std::string show_text;
  TOKButtonState ok_state = obsDefault;
  if (Msg == BFFM_INITIALIZED) {
    if (self->SelectIDList) SendMessageA(Wnd, BFFM_SETSELECTIONA, 0, reinterpret_cast<LPARAM>(self->SelectIDList));
    // ssNone leaves the dialog where the shell put it, and so does an owner that is not a form
    // with a handle.
    if (self->FShowStyle == ssCenterScreen) {
      self->CenterOnWorkArea(Wnd);
    } else if (self->FShowStyle == ssClient) {
      auto* form = dynamic_cast<TForm*>(self->Owner());
      if (form && form->Handle()) self->MoveToOwnerClient(form, Wnd);
    }
  } else if (Msg == BFFM_SELCHANGED) {
    SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(Param), path);
    self->SelectionChanged(Wnd, path, show_text, ok_state);
  }
  // Runs for every message. The handler's text, or the path when StatusShowsPath, becomes the
  // status line, so initialization clears it. obsDefault leaves the OK button as it is.
  if (self->StatusShowsPath) show_text = path;
  SendMessageA(Wnd, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(show_text.c_str()));
  if (ok_state == obsEnabled) SendMessageA(Wnd, BFFM_ENABLEOK, 0, 1);
  if (ok_state == obsDisabled) SendMessageA(Wnd, BFFM_ENABLEOK, 0, 0);
  return 0;
}

// Centers horizontally and puts the top at a third of the spare height. Example: a 1920x1040 work
// area and a 600x400 window give x 660, y 213. Nothing moves if the work area can't be read.
void TSHBrowseForFolderEx::CenterOnWorkArea(HWND Wnd) {
  RECT window{}, area{};
  GetWindowRect(Wnd, &window);
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) return;
  int x = ((area.right - area.left) - (window.right - window.left)) / 2;
  int y = ((area.bottom - area.top) - (window.bottom - window.top)) / 3;
  SetWindowPos(Wnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// The dialog's top-left goes to the screen point of the form's client origin; size and z-order are
// kept.
void TSHBrowseForFolderEx::MoveToOwnerClient(TForm* Form, HWND Wnd) {
  POINT origin{0, 0};
  ClientToScreen(Form->Handle(), &origin);
  SetWindowPos(Wnd, nullptr, origin.x, origin.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}
