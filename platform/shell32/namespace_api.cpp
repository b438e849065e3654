// The shell's namespace entry points: the allocator, the desktop folder, special folders,
// paths of ID lists, and the ID-list helpers.
#include <cstring>

#include "namespace.h"
#include "namespace_objects.h"

using namespace winapi::shell;

HRESULT STDMETHODCALLTYPE SHGetMalloc(LPMALLOC* ppMalloc) { return CoGetMalloc(MEMCTX_TASK, ppMalloc); }

// The empty list stands for the desktop, so this folder parses full names and lists My Computer.
HRESULT STDMETHODCALLTYPE SHGetDesktopFolder(IShellFolder** ppshf) {
  if (!ppshf) return E_INVALIDARG;
  *ppshf = nullptr;
  return make_folder({}, IID_IShellFolder, reinterpret_cast<void**>(ppshf));
}

// The list comes from the task allocator through make_list and is freed with ILFree; *ppidl stays
// null on any failure.
HRESULT STDMETHODCALLTYPE SHGetSpecialFolderLocation(HWND, int csidl, LPITEMIDLIST* ppidl) {
  if (!ppidl) return E_INVALIDARG;
  *ppidl = nullptr;
  ItemList items;
  HRESULT hr = special_folder(csidl, items);
  if (FAILED(hr)) return hr;
  *ppidl = make_list(items);
  return *ppidl ? S_OK : E_OUTOFMEMORY;
}

// pszPath is taken to hold MAX_PATH characters. Places without a path, such as My Computer, give
// FALSE and an empty string.
BOOL STDMETHODCALLTYPE SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR pszPath) {
  if (!pszPath) return FALSE;
  pszPath[0] = 0;
  if (!pidl) return FALSE;
  Location where;
  if (!locate(split_list(pidl), where) || where.path.empty() || where.path.size() >= MAX_PATH) return FALSE;
  std::memcpy(pszPath, where.path.c_str(), where.path.size() + 1);
  return TRUE;
}

void STDMETHODCALLTYPE ILFree(LPITEMIDLIST pidl) { CoTaskMemFree(pidl); }

UINT STDMETHODCALLTYPE ILGetSize(LPCITEMIDLIST pidl) {
  if (!pidl) return 0;
  // Two bytes for the list's terminating zero size.
  UINT total = 2;
  for (const Item& i : split_list(pidl)) total += static_cast<UINT>(i.size());
  return total;
}

LPITEMIDLIST STDMETHODCALLTYPE ILClone(LPCITEMIDLIST pidl) {
  if (!pidl) return nullptr;
  return make_list(split_list(pidl));
}

// Lists whose bytes differ, for example in stored dates, still match when they locate to the same
// place. The same path, compared case-insensitively, is enough, or the same name where there is no
// path.
BOOL STDMETHODCALLTYPE ILIsEqual(LPCITEMIDLIST a, LPCITEMIDLIST b) {
  if (!a || !b) return a == b;
  Location la, lb;
  ItemList ia = split_list(a), ib = split_list(b);
  if (ia == ib) return TRUE;
  if (!locate(ia, la) || !locate(ib, lb) || la.place != lb.place) return FALSE;
  return la.path.empty() ? la.name == lb.name : lstrcmpiA(la.path.c_str(), lb.path.c_str()) == 0;
}
