// Extraction into folders, checks and extraction into memory.
#pragma once
#include <cstdint>
#include <string>

#include <windows.h>

#include "cmdline.h"

namespace arcfam {

// The messages of a request, one a line, for the caller's output buffer.
struct Output {
  std::string text;
  void line(const std::string& s) { text += s + "\r\n"; }
};

// Every name is checked before anything is written: one entry that would land outside the base
// folder (or is a link or device) refuses the whole request with ARC_ERROR_UNSAFE_NAME. Each file
// is written under a temporary name beside its place and renamed there when complete. An
// existing file is kept (ARC_ERROR_ALREADY_EXIST at the end) unless overwriting was asked.
// caller: the window the command entry was given, owner of the progress window (null: none).
int extract(const Request& r, Output& out, HWND caller);

// Decodes every entry (quick: reads the headers only). True when all of it is sound.
bool check(const std::string& archive, bool quick);

// The entry r.files[0] into buffer; ARC_ERROR_MORE_DATA when it does not fit (filled as far
// as it goes), ARC_ERROR_NOT_FIND_FILE when there is no such entry.
int extract_to_memory(const Request& r, BYTE* buffer, DWORD size, int32_t* time, WORD* attr, DWORD* written);

}  // namespace arcfam
