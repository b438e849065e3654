// The task allocator: CoTaskMemAlloc and friends, and the same allocator as an IMalloc object.
// Each block carries its requested size in front, so IMalloc::GetSize answers exactly.
#include <cstdlib>
#include <cstring>

#include "com.h"

namespace {

// A header as large as malloc's alignment keeps the caller's block aligned as malloc's are.
struct alignas(alignof(std::max_align_t)) BlockHeader {
  SIZE_T size;
};

BlockHeader* header_of(void* pv) { return static_cast<BlockHeader*>(pv) - 1; }

void* allocate(SIZE_T cb) {
  if (cb > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + cb));
  if (!header) return nullptr;
  header->size = cb;
  return header + 1;
}

void* reallocate(void* pv, SIZE_T cb) {
  if (!pv) return allocate(cb);
  if (cb == 0) {
    std::free(header_of(pv));
    return nullptr;
  }
  if (cb > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::realloc(header_of(pv), sizeof(BlockHeader) + cb));
  if (!header) return nullptr;  // the old block stays the caller's
  header->size = cb;
  return header + 1;
}

void release(void* pv) {
  if (pv) std::free(header_of(pv));
}

// One process-wide object; its references are not counted, as it is never freed.
class TaskAllocator final : public IMalloc {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMalloc) {
      *ppv = static_cast<IMalloc*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  void* STDMETHODCALLTYPE Alloc(SIZE_T cb) override { return allocate(cb); }
  void* STDMETHODCALLTYPE Realloc(void* pv, SIZE_T cb) override { return reallocate(pv, cb); }
  void STDMETHODCALLTYPE Free(void* pv) override { release(pv); }
  SIZE_T STDMETHODCALLTYPE GetSize(void* pv) override { return pv ? header_of(pv)->size : static_cast<SIZE_T>(-1); }
  int STDMETHODCALLTYPE DidAlloc(void* pv) override { return pv ? -1 : 0; }
  void STDMETHODCALLTYPE HeapMinimize() override {}
};

TaskAllocator task_allocator;

}  // namespace

LPVOID STDMETHODCALLTYPE CoTaskMemAlloc(SIZE_T cb) { return allocate(cb); }
LPVOID STDMETHODCALLTYPE CoTaskMemRealloc(LPVOID pv, SIZE_T cb) { return reallocate(pv, cb); }
void STDMETHODCALLTYPE CoTaskMemFree(LPVOID pv) { release(pv); }

HRESULT STDMETHODCALLTYPE CoGetMalloc(DWORD dwMemContext, LPMALLOC* ppMalloc) {
  if (!ppMalloc) return E_POINTER;
  *ppMalloc = nullptr;
  if (dwMemContext != MEMCTX_TASK) return E_INVALIDARG;
  *ppMalloc = &task_allocator;
  return S_OK;
}
