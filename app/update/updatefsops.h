// Every change the update makes to the file system goes through these calls, so that each one
// is a point where a test build can end the process (GFileChangeHook) to prove that an
// interrupted update is always recovered. Each returns what the platform call returned, with
// its error in GetLastError().
#pragma once
#include <cstddef>
#include <string>

#include <windows.h>
#include <fileapi.h>

// Called after every change below; null outside the crash tests.
extern void (*GFileChangeHook)();
// For changes made by other means (INI writes, the archiver's extraction).
void NoteFileChange();

// writeThrough: the rename is on disk when the call returns (both folders flushed).
bool MoveEntry(const std::string& from, const std::string& to, bool replace, bool writeThrough = true);
// A second name for a file (the same data, attributes and times).
bool LinkEntry(const std::string& existing, const std::string& link);
bool RemoveFileEntry(const std::string& path);
bool MakeFolder(const std::string& path);
bool RemoveEmptyFolder(const std::string& path);
bool SetAttributes(const std::string& path, DWORD attributes);
// A new file (CREATE_NEW) opened for writing, INVALID_HANDLE_VALUE on failure.
HANDLE CreateNewFile(const std::string& path);
bool WriteAll(HANDLE file, const void* data, size_t size);
bool FlushFile(HANDLE file);
// Starts writing the file's data to disk without waiting: a later FlushVolume makes it last.
bool StartWriteBack(HANDLE file);
// Makes everything written to the volume that holds the file last: data, names, folders.
bool FlushVolume(HANDLE anyFileOnIt);
