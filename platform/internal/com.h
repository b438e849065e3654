// The classes that CoCreateInstance can make: the library's own, and any a caller adds.
#pragma once
#include "objbase.h"

namespace winapi {

// Makes a new object of one class and asks it for riid (the object's first reference is the
// caller's). Fails with E_NOINTERFACE (and no object left behind) or E_OUTOFMEMORY.
using ComCreateFunction = HRESULT (*)(REFIID riid, void** ppv);

// Adds a class, or replaces the maker of one already known.
void register_com_class(REFCLSID clsid, ComCreateFunction create);
// The maker of a class, or null.
ComCreateFunction find_com_class(REFCLSID clsid);

// The library's own classes.
HRESULT create_shell_link(REFIID riid, void** ppv);

// True while the calling thread is between CoInitialize(Ex) and its balancing CoUninitialize.
bool com_initialized_on_this_thread();

}  // namespace winapi
