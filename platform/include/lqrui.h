// Extensions of this personality beyond the Windows API: what the display driver offers that
// Windows spreads over common dialogs and resources. Implemented in platform/user32.
#pragma once
#include "windef.h"

// Asks the user for a password (a modal prompt owned by hwndOwner). On OK copies the answer,
// zero-terminated and cut to cchBuffer-1 bytes, and returns its length (>= 0); returns -1 when
// the user cancels or no prompt can be shown. The headless driver answers from its script
// ("password TEXT" / "password-cancel").
WINUSERAPI int WINAPI LqrPromptPassword(HWND hwndOwner, LPCSTR lpszCaption, LPSTR lpszBuffer, int cchBuffer);
