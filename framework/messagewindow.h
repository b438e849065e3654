// Hidden message windows whose messages go to a method of an object (archive progress events,
// the Yz1 library's "wm_arcextract" messages).
#pragma once
#include <functional>

#include "windows.h"

struct TMessage {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  LRESULT Result;
};

using TWndMethod = std::function<void(TMessage&)>;

// Creates a hidden message-only window. Each message reaches Method with Result preset to
// DefWindowProcA's answer, so a method that handles only its own messages leaves the rest as
// they were. Throws Exception when no window can be made.
HWND AllocateHWnd(TWndMethod Method);
// Destroys a window made by AllocateHWnd; the method is not called afterwards. Unknown or
// already destroyed handles are ignored.
void DeallocateHWnd(HWND Wnd);
