// The shell namespace and the folder-browse dialog: item-ID lists, the desktop folder and its
// IShellFolder, special folders, and SHBrowseForFolderA with its callback protocol.
#pragma once
#include "objbase.h"
#include "shtypes.h"
#include "winuser.h"

#define SHSTDAPI extern "C" __attribute__((visibility("default"))) HRESULT STDMETHODCALLTYPE
#define SHSTDAPI_(type) extern "C" __attribute__((visibility("default"))) type STDMETHODCALLTYPE

LQR_DEFINE_OLEGUID(IID_IShellFolder, 0x000214E6, 0, 0);
LQR_DEFINE_OLEGUID(IID_IEnumIDList, 0x000214F2, 0, 0);
// The computer's drives folder ("My Computer").
LQR_DEFINE_GUID(CLSID_MyComputer, 0x20D04FE0, 0x3AEA, 0x1069, 0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D);

// Attributes of items (IShellFolder::GetAttributesOf).
typedef ULONG SFGAOF;
#define SFGAO_FILESYSANCESTOR 0x10000000L
#define SFGAO_FOLDER 0x20000000L
#define SFGAO_FILESYSTEM 0x40000000L
#define SFGAO_HASSUBFOLDER 0x80000000L

// What EnumObjects lists.
typedef DWORD SHCONTF;
#define SHCONTF_FOLDERS 0x0020
#define SHCONTF_NONFOLDERS 0x0040
#define SHCONTF_INCLUDEHIDDEN 0x0080

// The form of a display name (GetDisplayNameOf).
typedef DWORD SHGDNF;
#define SHGDN_NORMAL 0x0000
#define SHGDN_INFOLDER 0x0001
#define SHGDN_FORPARSING 0x8000

// A display name handed back by a folder: UTF-16 text from the task allocator, an offset into
// the item, or 8-bit text in place.
#define STRRET_WSTR 0x0000
#define STRRET_OFFSET 0x0001
#define STRRET_CSTR 0x0002
typedef struct _STRRET {
  UINT uType;
  union {
    LPWSTR pOleStr;
    UINT uOffset;
    char cStr[MAX_PATH];
  };
} STRRET, *LPSTRRET;

struct IEnumIDList : IUnknown {
  // Up to celt child IDs (each from the task allocator); S_FALSE when fewer were left.
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG celt, LPITEMIDLIST* rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG celt) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumIDList** ppenum) = 0;
};
typedef IEnumIDList* LPENUMIDLIST;

struct IShellFolder : IUnknown {
  // A display name ("C:\dir", "::{CLSID}", a child's name) to an ID list relative to this folder.
  virtual HRESULT STDMETHODCALLTYPE ParseDisplayName(HWND hwnd, void* pbc, LPWSTR pszDisplayName, ULONG* pchEaten,
                                                     LPITEMIDLIST* ppidl, ULONG* pdwAttributes) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumObjects(HWND hwnd, SHCONTF grfFlags, IEnumIDList** ppenumIDList) = 0;
  virtual HRESULT STDMETHODCALLTYPE BindToObject(LPCITEMIDLIST pidl, void* pbc, REFIID riid, void** ppv) = 0;
  virtual HRESULT STDMETHODCALLTYPE BindToStorage(LPCITEMIDLIST pidl, void* pbc, REFIID riid, void** ppv) = 0;
  virtual HRESULT STDMETHODCALLTYPE CompareIDs(LPARAM lParam, LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateViewObject(HWND hwndOwner, REFIID riid, void** ppv) = 0;
  // rgfInOut: the attributes asked for in, those that all items have out.
  virtual HRESULT STDMETHODCALLTYPE GetAttributesOf(UINT cidl, LPCITEMIDLIST* apidl, SFGAOF* rgfInOut) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetUIObjectOf(HWND hwndOwner, UINT cidl, LPCITEMIDLIST* apidl, REFIID riid,
                                                  UINT* rgfReserved, void** ppv) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDisplayNameOf(LPCITEMIDLIST pidl, SHGDNF uFlags, STRRET* pName) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetNameOf(HWND hwnd, LPCITEMIDLIST pidl, LPCWSTR pszName, SHGDNF uFlags,
                                              LPITEMIDLIST* ppidlOut) = 0;
};
typedef IShellFolder* LPSHELLFOLDER;

// Special folders (SHGetSpecialFolderLocation).
#define CSIDL_DESKTOP 0x0000
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_FAVORITES 0x0006
#define CSIDL_STARTUP 0x0007
#define CSIDL_RECENT 0x0008
#define CSIDL_SENDTO 0x0009
#define CSIDL_STARTMENU 0x000B
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_DRIVES 0x0011
#define CSIDL_TEMPLATES 0x0015

// The folder-browse dialog.
typedef int(CALLBACK* BFFCALLBACK)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

typedef struct _browseinfoA {
  HWND hwndOwner;
  LPCITEMIDLIST pidlRoot;
  LPSTR pszDisplayName;  // MAX_PATH bytes: the chosen item's display name
  LPCSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
} BROWSEINFOA, *PBROWSEINFOA, *LPBROWSEINFOA;

#define BIF_RETURNONLYFSDIRS 0x0001
#define BIF_DONTGOBELOWDOMAIN 0x0002
#define BIF_STATUSTEXT 0x0004
#define BIF_RETURNFSANCESTORS 0x0008

// To the callback.
#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2
// To the dialog.
#define BFFM_SETSTATUSTEXTA (WM_USER + 100)
#define BFFM_ENABLEOK (WM_USER + 101)
#define BFFM_SETSELECTIONA (WM_USER + 102)

SHSTDAPI SHGetMalloc(LPMALLOC* ppMalloc);
SHSTDAPI SHGetDesktopFolder(IShellFolder** ppshf);
SHSTDAPI SHGetSpecialFolderLocation(HWND hwnd, int csidl, LPITEMIDLIST* ppidl);
// FALSE, with an empty buffer, for items without a file-system path.
SHSTDAPI_(BOOL) SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR pszPath);
// The chosen folder's ID list (free it with ILFree or the task allocator), or NULL on cancel.
SHSTDAPI_(LPITEMIDLIST) SHBrowseForFolderA(LPBROWSEINFOA lpbi);

SHSTDAPI_(void) ILFree(LPITEMIDLIST pidl);
SHSTDAPI_(LPITEMIDLIST) ILClone(LPCITEMIDLIST pidl);
// Bytes of the list including its terminating zero size.
SHSTDAPI_(UINT) ILGetSize(LPCITEMIDLIST pidl);
SHSTDAPI_(BOOL) ILIsEqual(LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2);
