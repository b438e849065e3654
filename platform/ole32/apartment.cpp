// CoInitialize/CoUninitialize: a per-thread count and the threading model of its first call.
#include "com.h"

namespace {
thread_local unsigned init_count = 0;
thread_local DWORD thread_model = 0;

constexpr DWORD kModelMask = COINIT_APARTMENTTHREADED;
}  // namespace

HRESULT STDMETHODCALLTYPE CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
  if (pvReserved) return E_INVALIDARG;
  DWORD model = dwCoInit & kModelMask;
  if (init_count > 0) {
    if (model != thread_model) return RPC_E_CHANGED_MODE;
    ++init_count;
    return S_FALSE;
  }
  thread_model = model;
  init_count = 1;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CoInitialize(LPVOID pvReserved) {
  return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
}

void STDMETHODCALLTYPE CoUninitialize(void) {
  // An unbalanced call is ignored rather than wrapping the count.
  if (init_count > 0) --init_count;
}

namespace winapi {
bool com_initialized_on_this_thread() { return init_count > 0; }
}  // namespace winapi
