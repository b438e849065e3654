// The namespace's COM objects, made for the shell's entry points.
#pragma once
#include "pidl.h"

namespace winapi::shell {

// A folder object for an absolute list, asked for riid.
HRESULT make_folder(ItemList absolute, REFIID riid, void** ppv);

}  // namespace winapi::shell
