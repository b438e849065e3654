// IShellFolder and IEnumIDList over the namespace: one folder class for every level, holding
// the absolute list of the folder it stands for.
#include <atomic>
#include <cstring>
#include <new>

#include "codepage.h"
#include "namespace.h"
#include "namespace_objects.h"

namespace winapi::shell {
namespace {

// Reference counting shared by both COM classes: the count starts at one for the creator, and the
// object deletes itself when Release takes it to zero.
template <class Interface>
class RefCounted : public Interface {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  virtual ~RefCounted() = default;

 protected:
  // Hands out only IUnknown and the one interface the class implements, adding a reference for the
  // caller.
  HRESULT answer(REFIID riid, const IID& own, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == own) {
      *ppv = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

// Enumerates items fixed when it is made, so later changes on disk do not show. next_ is the index
// of the next item to hand out.
class EnumList final : public RefCounted<IEnumIDList> {
 public:
  explicit EnumList(std::vector<Item> items) : items_(std::move(items)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return answer(riid, IID_IEnumIDList, ppv);
  }
  // Each item goes out as its own one-item list from the task allocator, and fetched may be null
  // only when asking for one item. If an allocation fails, the lists already written in this call
  // are freed and nothing counts as fetched.
  HRESULT STDMETHODCALLTYPE Next(ULONG celt, LPITEMIDLIST* rgelt, ULONG* fetched) override {
    if (!rgelt || (celt > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    while (n < celt && next_ < items_.size()) {
      LPITEMIDLIST p = make_list({items_[next_]});
      if (!p) {
        while (n) CoTaskMemFree(rgelt[--n]);
        if (fetched) *fetched = 0;
        return E_OUTOFMEMORY;
      }
      rgelt[n++] = p;
      ++next_;
    }
    if (fetched) *fetched = n;
    return n == celt ? S_OK : S_FALSE;
  }
  // Stops at the end. Example: with five items, next_ at 3 and celt 4, left is 2, so next_ becomes
  // 5 and the result is S_FALSE.
  HRESULT STDMETHODCALLTYPE Skip(ULONG celt) override {
    size_t left = items_.size() - next_;
    next_ += celt < left ? celt : left;
    return celt <= left ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    next_ = 0;
    return S_OK;
  }
  // The copy has its own items and cursor, starting at the same position.
  HRESULT STDMETHODCALLTYPE Clone(IEnumIDList** out) override {
    if (!out) return E_POINTER;
    auto* copy = new (std::nothrow) EnumList(items_);
    if (!copy) return E_OUTOFMEMORY;
    copy->next_ = next_;
    *out = copy;
    return S_OK;
  }

 private:
  std::vector<Item> items_;
  size_t next_ = 0;
};

// STRRET_WSTR text from the task allocator.
HRESULT put_name(const std::string& ansi, STRRET* out) {
  // The copied text includes its terminator.
  std::u16string wide = ansi_to_utf16(ansi);
  auto* p = static_cast<WCHAR*>(CoTaskMemAlloc((wide.size() + 1) * sizeof(WCHAR)));
  if (!p) return E_OUTOFMEMORY;
  std::memcpy(p, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
  out->uType = STRRET_WSTR;
  out->pOleStr = p;
  return S_OK;
}

// Copies characters up to the terminator; null gives an empty string.
std::u16string wide_from(LPCWSTR s) {
  std::u16string out;
  if (s)
    for (; *s; ++s) out += *s;
  return out;
}

// base_ is the folder's absolute list, empty for the desktop. Item lists passed to its methods are
// relative to it and are joined on through absolute_of.
class Folder final : public RefCounted<IShellFolder> {
 public:
  explicit Folder(ItemList base) : base_(std::move(base)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return answer(riid, IID_IShellFolder, ppv);
  }

  HRESULT STDMETHODCALLTYPE ParseDisplayName(HWND, void*, LPWSTR name, ULONG* eaten, LPITEMIDLIST* ppidl,
                                             ULONG* attributes) override {
    if (!ppidl) return E_POINTER;
    *ppidl = nullptr;
    if (!name) return E_INVALIDARG;
    std::u16string text = wide_from(name);
    ItemList absolute;
    HRESULT hr;
    // The desktop accepts full names, including the My Computer string.
    if (base_.empty()) {
      hr = parse_name(text, absolute);
    } else {
      // Below the desktop a name is taken relative to this folder.
      Location here;
      if (!locate(base_, here) || here.path.empty()) return E_INVALIDARG;
      hr = parse_path(here.path + (here.path.back() == '\\' ? "" : "\\") + utf16_to_ansi(text), absolute);
      // A result shorter than this folder's list cannot be expressed below it.
      if (SUCCEEDED(hr) && absolute.size() < base_.size()) hr = E_INVALIDARG;
    }
    if (FAILED(hr)) return hr;
    // Strips this folder's items from the front, so the returned list is relative; the desktop
    // strips none.
    ItemList relative(absolute.begin() + static_cast<std::ptrdiff_t>(base_.empty() ? 0 : base_.size()),
                      absolute.end());
    // *attributes is an in-out mask; a zero mask asks for nothing and is left as it is.
    if (attributes && *attributes) {
      Location where;
      *attributes = locate(absolute, where) ? attributes_of(where, *attributes) : 0;
    }
    *ppidl = make_list(relative);
    if (!*ppidl) return E_OUTOFMEMORY;
    // The whole name is reported as consumed.
    if (eaten) *eaten = static_cast<ULONG>(text.size());
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE EnumObjects(HWND, SHCONTF flags, IEnumIDList** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    std::vector<Child> children;
    HRESULT hr = list_children(base_, flags, children);
    if (FAILED(hr)) return hr;
    std::vector<Item> items;
    items.reserve(children.size());
    // Names and attributes from list_children are dropped, because the enumerator hands out items
    // only.
    for (Child& c : children) items.push_back(std::move(c.item));
    auto* e = new (std::nothrow) EnumList(std::move(items));
    if (!e) return E_OUTOFMEMORY;
    *out = e;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE BindToObject(LPCITEMIDLIST pidl, void*, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    ItemList absolute = absolute_of(pidl);
    Location where;
    // An empty relative list would name this folder itself and is refused, as is any item without
    // SFGAO_FOLDER, such as a file.
    if (split_list(pidl).empty() || !locate(absolute, where)) return E_INVALIDARG;
    if (!(attributes_of(where, SFGAO_FOLDER) & SFGAO_FOLDER)) return E_INVALIDARG;
    return make_folder(std::move(absolute), riid, ppv);
  }

  HRESULT STDMETHODCALLTYPE BindToStorage(LPCITEMIDLIST, void*, REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE CompareIDs(LPARAM, LPCITEMIDLIST a, LPCITEMIDLIST b) override {
    Location la, lb;
    if (!locate(absolute_of(a), la) || !locate(absolute_of(b), lb)) return E_INVALIDARG;
    // Items sort by path, or by name where there is no path, both upcased.
    std::string ka = la.path.empty() ? la.name : la.path, kb = lb.path.empty() ? lb.name : lb.path;
    std::u16string ua = upcase_key(ansi_to_utf8(ka)), ub = upcase_key(ansi_to_utf8(kb));
    int order = ua < ub ? -1 : ua > ub ? 1 : 0;
    // The result's code carries the order in its low 16 bits: -1 becomes 0x0000FFFF, 1 stays 1,
    // and equal gives S_OK.
    return static_cast<HRESULT>(static_cast<USHORT>(static_cast<short>(order)));
  }

  HRESULT STDMETHODCALLTYPE CreateViewObject(HWND, REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE GetAttributesOf(UINT cidl, LPCITEMIDLIST* apidl, SFGAOF* inout) override {
    if (!inout || (cidl && !apidl)) return E_POINTER;
    SFGAOF mask = *inout;
    SFGAOF all = mask;
    // With no items the folder reports on itself.
    if (cidl == 0) {
      Location where;
      all = locate(base_, where) ? attributes_of(where, mask) : 0;
    }
    for (UINT i = 0; i < cidl; ++i) {
      Location where;
      if (!locate(absolute_of(apidl[i]), where)) return E_INVALIDARG;
      // Attributes are ANDed over all items, so a bit survives only if each item has it; one
      // unknown item fails the whole call.
      all &= attributes_of(where, mask);
    }
    *inout = all;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetUIObjectOf(HWND, UINT, LPCITEMIDLIST*, REFIID, UINT*, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE GetDisplayNameOf(LPCITEMIDLIST pidl, SHGDNF flags, STRRET* out) override {
    if (!out) return E_POINTER;
    Location where;
    ItemList absolute = absolute_of(pidl);
    if (!locate(absolute, where)) return E_INVALIDARG;
    if (!(flags & SHGDN_FORPARSING)) return put_name(where.name, out);
    // My Computer's parsing name is the string that parse_name accepts for it.
    if (where.place == Place::Computer) return put_name("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", out);
    // Relative to its parent, a drive is named by its root, "C:\", and any other item by its last
    // name.
    if (flags & SHGDN_INFOLDER) return put_name(where.place == Place::Drive ? where.path : where.name, out);
    // A full parsing name is the path, or the display name where there is no path, as for a
    // desktop without a folder.
    return put_name(where.path.empty() ? where.name : where.path, out);
  }

  HRESULT STDMETHODCALLTYPE SetNameOf(HWND, LPCITEMIDLIST, LPCWSTR, SHGDNF, LPITEMIDLIST* out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }

 private:
  ItemList absolute_of(LPCITEMIDLIST relative) const {
    ItemList all = base_;
    for (Item& i : split_list(relative)) all.push_back(std::move(i));
    return all;
  }

  ItemList base_;
};

}  // namespace

// The new folder's own reference is dropped after QueryInterface, so it lives only through the
// reference handed out; if the interface is refused, the folder is deleted here.
HRESULT make_folder(ItemList absolute, REFIID riid, void** ppv) {
  auto* folder = new (std::nothrow) Folder(std::move(absolute));
  if (!folder) return E_OUTOFMEMORY;
  HRESULT hr = folder->QueryInterface(riid, ppv);
  folder->Release();
  return hr;
}

}  // namespace winapi::shell
