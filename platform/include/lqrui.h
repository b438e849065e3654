// Extensions of this personality beyond the Windows API: what the display driver offers that
// Windows spreads over common dialogs and resources. Implemented in platform/user32.
#pragma once
#include "windef.h"

// Asks the user for a password (a modal prompt owned by hwndOwner). On OK copies the answer,
// zero-terminated and cut to cchBuffer-1 bytes, and returns its length (>= 0); returns -1 when
// the user cancels or no prompt can be shown. The headless driver answers from its script
// ("password TEXT" / "password-cancel").
WINUSERAPI int WINAPI LqrPromptPassword(HWND hwndOwner, LPCSTR lpszCaption, LPSTR lpszBuffer, int cchBuffer);
// The same with a text above the entry field that says what the password is for (which archive,
// and that the one given before was wrong); null or empty: "Password:". The headless driver
// prints `password "caption" "text"` when the prompt shows.
WINUSERAPI int WINAPI LqrPromptPasswordEx(HWND hwndOwner, LPCSTR lpszCaption, LPCSTR lpszText, LPSTR lpszBuffer,
                                          int cchBuffer);

// The component name of a window ("Form1", "Edit1", "Button2"), by which the headless driver's
// script finds it and under which it is printed.
WINUSERAPI BOOL WINAPI LqrSetWindowName(HWND hWnd, LPCSTR lpszName);

// The application's main window: the one the headless driver closes when the program waits for
// the user and its script has nothing left. Without it, the first top-level window still alive.
WINUSERAPI BOOL WINAPI LqrSetMainWindow(HWND hWnd);

// A window's font by face name (e.g. "Times New Roman"), character height in pixels (the sign is
// ignored) and character set (SHIFTJIS_CHARSET = 128). The driver shows it with an available
// font of the same metrics or script.
#define DEFAULT_CHARSET 1
#define SHIFTJIS_CHARSET 128
WINUSERAPI BOOL WINAPI LqrSetWindowFont(HWND hWnd, LPCSTR lpszFace, int nHeight, int nCharset);

// A window's background colour (0x00BBGGRR), or LQR_DEFAULT_COLOR for the system's button face.
#define LQR_DEFAULT_COLOR 0xFFFFFFFFu
WINUSERAPI BOOL WINAPI LqrSetWindowColor(HWND hWnd, DWORD crColor);

// The name of the display driver in use: "fltk", "headless" or "null".
WINUSERAPI LPCSTR WINAPI LqrDriverName(void);
