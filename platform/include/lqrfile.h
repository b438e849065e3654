// Write-back control for programs that put many files in place at once. Flushing each file
// (FlushFileBuffers) costs a journal commit apiece; a program that writes a batch of files
// under temporary names starts each file's write-back as it closes it, then flushes the whole
// volume once before its renames and once after them.
#pragma once
#include "windef.h"

// Starts writing the file's data to disk and returns without waiting for it. The handle needs
// write access. A file system that cannot be told counts as done.
WINBASEAPI BOOL WINAPI lqr_StartWriteBack(HANDLE hFile);

// Writes everything pending on the volume that holds the file or folder behind hFile (data,
// names, folders) to disk and waits for it, like FlushFileBuffers on a volume handle. A failure
// of any earlier write-back on the volume since the handle was opened is reported here.
WINBASEAPI BOOL WINAPI lqr_FlushVolume(HANDLE hFile);
