// The records shared with the archiver libraries (declared once, beside the libraries), helpers
// for their text fields, and the entry-point signatures as the binding looks them up.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include <windows.h>

#include "../libs/include/arcabi.h"

// Text of a fixed-width field: up to its first 0, never past its end (a library may leave a
// field unterminated).
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  return std::string(field, n);
}

// Copies text into a fixed-width field, cut so that the terminating 0 always fits.
template <size_t N>
void SetFieldText(char (&field)[N], const std::string& text) {
  size_t n = text.size() < N - 1 ? text.size() : N - 1;
  text.copy(field, n);
  field[n] = 0;
}

// Entry points, after their prefix (e.g. "Yz1" + "OpenArchive").
typedef int(WINAPI* TArchiverMainProc)(HWND hwnd, LPCSTR szCmdLine, LPSTR szOutput, DWORD dwSize);
typedef HARC(WINAPI* TOpenArchiveProc)(HWND hwnd, LPCSTR szFileName, DWORD dwMode);
typedef int(WINAPI* TCloseArchiveProc)(HARC harc);
typedef int(WINAPI* TFindFirstProc)(HARC harc, LPCSTR szWildName, TIndivisualInfo* lpSubInfo);
typedef int(WINAPI* TFindNextProc)(HARC harc, TIndivisualInfo* lpSubInfo);
typedef int(WINAPI* TExtractMemProc)(HWND hwnd, LPCSTR szCmdLine, LPBYTE szBuffer, DWORD dwSize, int32_t* lpTime,
                                     LPWORD lpwAttr, LPDWORD lpdwWriteSize);
typedef BOOL(WINAPI* TCheckArchiveProc)(LPCSTR szFileName, int iMode);
typedef BOOL(WINAPI* TSetOwnerWindowExProc)(HWND hwnd, LPARCHIVERPROC lpArcProc);
typedef BOOL(WINAPI* TKillOwnerWindowExProc)(HWND hwnd);
typedef BOOL(WINAPI* TGetFileTimeExProc)(HARC harc, FILETIME* lpFileTime);
typedef BOOL(WINAPI* TGetSizeExProc)(HARC harc, int64_t* lpSize);
typedef int(WINAPI* TGetArchiveTypeProc)(LPCSTR szFileName);
