// Modal dialogs of the display driver: message boxes and the password prompt.
#include "lqrui.h"
#include "user32_private.h"

using namespace winapi::user32;

// A null text is shown as empty and a null caption as "Error". The driver's result is returned
// unchanged.
int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  if (hWnd && !find_window(hWnd)) hWnd = nullptr;  // Windows shows the box without an owner
  return driver().message_box(hWnd, lpText ? lpText : "", lpCaption ? lpCaption : "Error", uType);
}

int WINAPI LqrPromptPassword(HWND hwndOwner, LPCSTR lpszCaption, LPSTR lpszBuffer, int cchBuffer) {
  return LqrPromptPasswordEx(hwndOwner, lpszCaption, nullptr, lpszBuffer, cchBuffer);
}

int WINAPI LqrPromptPasswordEx(HWND hwndOwner, LPCSTR lpszCaption, LPCSTR lpszText, LPSTR lpszBuffer, int cchBuffer) {
  // The buffer is emptied first, so the caller reads an empty string after a cancel or failure.
  if (!lpszBuffer || cchBuffer <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  lpszBuffer[0] = 0;
  if (hwndOwner && !find_window(hwndOwner)) hwndOwner = nullptr;
  // An empty text is replaced as well, not just a null one.
  LPCSTR text = lpszText && *lpszText ? lpszText : "Password:";
  int n = driver().prompt_password(hwndOwner, lpszCaption ? lpszCaption : "", text, lpszBuffer, cchBuffer);
  // A negative driver result means the user cancelled: the buffer is cleared again and
  // ERROR_CANCELLED is set.
  if (n < 0) {
    lpszBuffer[0] = 0;
    SetLastError(ERROR_CANCELLED);
  }
  return n;
}
