// IUnknown and IClassFactory. Interfaces are abstract classes without data or destructor, so
// an object starts with a pointer to its table of functions, QueryInterface, AddRef and Release
// first: the layout every COM caller relies on.
#pragma once
#include "guiddef.h"
#include "winerror.h"

#define STDMETHODCALLTYPE
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE

LQR_DEFINE_OLEGUID(IID_IUnknown, 0x00000000, 0, 0);
LQR_DEFINE_OLEGUID(IID_IClassFactory, 0x00000001, 0, 0);

struct IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;
};
typedef IUnknown* LPUNKNOWN;

struct IClassFactory : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) = 0;
};
typedef IClassFactory* LPCLASSFACTORY;
