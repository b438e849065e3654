// The object library (ole32): apartments, object creation, the task allocator.
#pragma once
#include "objidl.h"
#include "windef.h"

#define WINOLEAPI extern "C" __attribute__((visibility("default"))) HRESULT STDMETHODCALLTYPE
#define WINOLEAPI_(type) extern "C" __attribute__((visibility("default"))) type STDMETHODCALLTYPE

#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106)

typedef enum tagCOINIT {
  COINIT_APARTMENTTHREADED = 0x2,
  COINIT_MULTITHREADED = 0x0,
  COINIT_DISABLE_OLE1DDE = 0x4,
  COINIT_SPEED_OVER_MEMORY = 0x8,
} COINIT;

typedef enum tagCLSCTX {
  CLSCTX_INPROC_SERVER = 0x1,
  CLSCTX_INPROC_HANDLER = 0x2,
  CLSCTX_LOCAL_SERVER = 0x4,
  CLSCTX_REMOTE_SERVER = 0x10,
} CLSCTX;
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

#define MEMCTX_TASK 1

// Storage modes for IPersistFile::Load.
#define STGM_READ 0x00000000L
#define STGM_WRITE 0x00000001L
#define STGM_READWRITE 0x00000002L
#define STGM_SHARE_DENY_NONE 0x00000040L
#define STGM_SHARE_DENY_READ 0x00000030L
#define STGM_SHARE_DENY_WRITE 0x00000020L
#define STGM_SHARE_EXCLUSIVE 0x00000010L

// Counted per thread: the first call of a thread gives S_OK, later ones S_FALSE; a call that
// asks for the other threading model than the thread has gives RPC_E_CHANGED_MODE and is not
// counted. Each successful call (S_OK or S_FALSE) is balanced by one CoUninitialize.
WINOLEAPI CoInitialize(LPVOID pvReserved);
WINOLEAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
WINOLEAPI_(void) CoUninitialize(void);

// Classes are in-process objects of this library. An unknown class, or a context without
// CLSCTX_INPROC_SERVER, gives REGDB_E_CLASSNOTREG; a class without the interface E_NOINTERFACE;
// a thread without CoInitialize CO_E_NOTINITIALIZED. *ppv is null on every failure.
WINOLEAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);

WINOLEAPI_(LPVOID) CoTaskMemAlloc(SIZE_T cb);
WINOLEAPI_(LPVOID) CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
WINOLEAPI_(void) CoTaskMemFree(LPVOID pv);
// The allocator behind CoTaskMemAlloc as an object (dwMemContext must be MEMCTX_TASK).
WINOLEAPI CoGetMalloc(DWORD dwMemContext, LPMALLOC* ppMalloc);
