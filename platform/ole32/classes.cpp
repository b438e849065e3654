// CoCreateInstance over the table of in-process classes.
#include <mutex>
#include <vector>

#include "com.h"
#include "shobjidl.h"

namespace winapi {
namespace {

// Pairs a class id with the function that creates an instance of it.
struct ComClass {
  CLSID clsid;
  ComCreateFunction create;
};

// The library's own classes, and those added by register_com_class.
std::vector<ComClass>& class_table() {
  static std::vector<ComClass> table = {{CLSID_ShellLink, create_shell_link}};
  return table;
}
std::mutex& class_table_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

// Registering an id that is already present replaces its creator, so each id appears once. The
// lock orders this against lookups.
void register_com_class(REFCLSID clsid, ComCreateFunction create) {
  std::lock_guard guard(class_table_lock());
  for (ComClass& c : class_table()) {
    if (c.clsid == clsid) {
      c.create = create;
      return;
    }
  }
  class_table().push_back({clsid, create});
}

// Returns the creator under the lock, so a later registration does not change a lookup already
// made.
ComCreateFunction find_com_class(REFCLSID clsid) {
  std::lock_guard guard(class_table_lock());
  for (const ComClass& c : class_table())
    if (c.clsid == clsid) return c.create;
  return nullptr;
}

}  // namespace winapi

HRESULT STDMETHODCALLTYPE CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                                           LPVOID* ppv) {
  // *ppv is cleared before any other check, so every failure after this leaves it null.
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!winapi::com_initialized_on_this_thread()) return CO_E_NOTINITIALIZED;
  winapi::ComCreateFunction create = winapi::find_com_class(rclsid);
  // An unknown id and a context without CLSCTX_INPROC_SERVER both give REGDB_E_CLASSNOTREG.
  if (!create || !(dwClsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  // None of our classes can be aggregated.
  if (pUnkOuter) return CLASS_E_NOAGGREGATION;
  HRESULT hr = create(riid, ppv);
  if (FAILED(hr)) *ppv = nullptr;
  return hr;
}
