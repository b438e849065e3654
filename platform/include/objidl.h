// Interfaces of the object library: the task allocator (IMalloc) and persistence to a file
// (IPersist, IPersistFile).
#pragma once
#include "unknwn.h"

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

LQR_DEFINE_OLEGUID(IID_IMalloc, 0x00000002, 0, 0);
LQR_DEFINE_OLEGUID(IID_IPersist, 0x0000010C, 0, 0);
LQR_DEFINE_OLEGUID(IID_IPersistFile, 0x0000010B, 0, 0);

struct IMalloc : IUnknown {
  virtual void* STDMETHODCALLTYPE Alloc(SIZE_T cb) = 0;
  virtual void* STDMETHODCALLTYPE Realloc(void* pv, SIZE_T cb) = 0;
  virtual void STDMETHODCALLTYPE Free(void* pv) = 0;
  virtual SIZE_T STDMETHODCALLTYPE GetSize(void* pv) = 0;
  // 1 when pv came from this allocator, 0 when not, -1 when it cannot tell.
  virtual int STDMETHODCALLTYPE DidAlloc(void* pv) = 0;
  virtual void STDMETHODCALLTYPE HeapMinimize() = 0;
};
typedef IMalloc* LPMALLOC;

struct IPersist : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* pClassID) = 0;
};

struct IPersistFile : IPersist {
  // S_OK when the object changed since it was last saved, S_FALSE when not.
  virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;
  virtual HRESULT STDMETHODCALLTYPE Load(LPCOLESTR pszFileName, DWORD dwMode) = 0;
  // pszFileName nullptr saves to the current file; fRemember makes the new name current.
  virtual HRESULT STDMETHODCALLTYPE Save(LPCOLESTR pszFileName, BOOL fRemember) = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR pszFileName) = 0;
  // The current file name in memory from CoTaskMemAlloc (the caller frees it).
  virtual HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* ppszFileName) = 0;
};
typedef IPersistFile* LPPERSISTFILE;
