// The common controls this personality offers: the progress bar, a built-in class of user32
// here (no InitCommonControls needed).
#pragma once
#include "winuser.h"

#define PROGRESS_CLASSA "msctls_progress32"
#define PBM_SETPOS (WM_USER + 2)
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETPOS (WM_USER + 8)
