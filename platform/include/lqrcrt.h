// The C runtime's buffered file streams for Windows programs: the file is named by a Windows
// path (ANSI code page), as a Windows C runtime takes it. Reading and closing then use the
// standard stream calls (fgetc, feof, fclose).
#pragma once
#include <cstdio>

#include "windef.h"

// Opens windowsPath with an fopen mode string ("rb", "r+", "wb", ...). Returns NULL when the
// path cannot be mapped or opened, with GetLastError() set; a folder is never opened.
WINBASEAPI FILE* WINAPI lqr_fopen(const char* windowsPath, const char* mode);
