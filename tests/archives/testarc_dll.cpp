// A test archiver library. It answers as the environment of the test process says (variables
// TARC_*, read at every call) and appends one line per call to the file named by TARC_JOURNAL,
// so what it received survives its own unloading.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <windows.h>

#include "arcrecords.h"

// The entries are exported with C names, so they can be looked up by their plain text.
#define TARC_EXPORT extern "C" __attribute__((visibility("default")))

// Built once per name it stands for: TARC_PREFIX names the entries, TARC_MAIN the command entry
// (TARC_MAIN2 a second one), TARC_TAG starts each journal line so that tests can tell the
// libraries of one family apart.
#ifndef TARC_PREFIX
#define TARC_PREFIX Tarc
#endif
#ifndef TARC_MAIN
// Without TARC_MAIN, the command entry takes the prefix itself as its name.
#define TARC_MAIN TARC_PREFIX
#endif
#ifndef TARC_TAG
#define TARC_TAG ""
#endif
// The two-level macros expand their arguments before pasting or quoting. TARC_ENTRY(OpenArchive)
// becomes TarcOpenArchive, and TARC_TEXT(TARC_MAIN) becomes "Tarc".
#define TARC_CAT2(a, b) a##b
#define TARC_CAT(a, b) TARC_CAT2(a, b)
#define TARC_ENTRY(suffix) TARC_CAT(TARC_PREFIX, suffix)
#define TARC_TEXT2(a) #a
#define TARC_TEXT(a) TARC_TEXT2(a)

namespace {
// owner_window is set by SetOwnerWindowEx and cleared by KillOwnerWindowEx. Command sends progress
// messages only while it is set. next_entry is the index of the next listed entry; OpenArchive and
// FindFirst reset it to 0.
HWND owner_window = nullptr;
int next_entry = 0;

const char* Env(const char* name) {
  std::string key = std::string("TARC_") + name;
  // Returns null when the variable is unset; an empty value is returned as an empty string.
  return std::getenv(key.c_str());
}

long long EnvInt(const char* name, long long fallback) {
  const char* value = Env(name);
  // Base 0 accepts both decimal and 0x hex, so TARC_STATE=0x0805 gives 2053. An unset or empty
  // variable gives the fallback.
  return value && *value ? std::strtoll(value, nullptr, 0) : fallback;
}

void Journal(const std::string& line) {
  // Without TARC_JOURNAL nothing is written. The file is opened and closed for each line, so every
  // line is on disk before the call returns.
  const char* path = std::getenv("TARC_JOURNAL");
  if (!path) return;
  if (std::FILE* f = std::fopen(path, "a")) {
    std::fputs((TARC_TAG + line + "\n").c_str(), f);
    std::fclose(f);
  }
}

// Numbers through snprintf: the library must stay free of unique symbols (std::to_string
// brings some), which would keep it loaded after its last FreeLibrary.
std::string Num(long long n) {
  // snprintf truncates to the buffer, and 32 bytes hold any long long in decimal.
  char text[32];
  std::snprintf(text, sizeof text, "%lld", n);
  return text;
}

std::string Hex(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

bool StartsWithMagic(const char* fileName) {
  // Only a file whose first four bytes read as exactly "TARC" counts. A missing, locked or shorter
  // file gives false.
  HANDLE h = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  char head[4] = {};
  DWORD read = 0;
  BOOL ok = ReadFile(h, head, sizeof head, &read, nullptr);
  CloseHandle(h);
  return ok && read == 4 && std::memcmp(head, "TARC", 4) == 0;
}

int NextEntry(TIndivisualInfo* info) {
  // Past TARC_ENTRIES entries (1 by default), the result is TARC_FINDEND (-1 by default) and info
  // is left untouched.
  if (next_entry >= EnvInt("ENTRIES", 1)) return static_cast<int>(EnvInt("FINDEND", -1));
  // Only the library's part of the record is written.
  std::memset(info, 0, IndivisualInfoLibraryPart);
  // Sizes follow the index: the second entry reports 1001 and 501.
  info->OriginalSize = 1000 + next_entry;
  info->CompressedSize = 500 + next_entry;
  info->DosDate = static_cast<WORD>(EnvInt("DOSDATE", 0x5A8C));
  info->DosTime = static_cast<WORD>(EnvInt("DOSTIME", 0x6000));
  // When set, even to an empty value, the text fields are filled to their full size with no
  // terminating zero, to test how callers read them.
  if (Env("UNTERMINATED")) {
    std::memset(info->FileName, 'N', sizeof info->FileName);
    std::memset(info->Reserved, 'R', sizeof info->Reserved);
    std::memset(info->Attribute, 'A', sizeof info->Attribute);
    std::memset(info->Mode, 'M', sizeof info->Mode);
  } else {
    // The name is cut to the field size if needed and always terminated.
    std::snprintf(info->FileName, sizeof info->FileName, "entry%d.txt", next_entry);
    std::strcpy(info->Attribute, "--a-");
    std::strcpy(info->Mode, "-st0-");
  }
  ++next_entry;
  return 0;
}
}  // namespace

// Loading and unloading are journaled from the module's constructor and destructor, so tests can
// see when the library was mapped and unmapped.
__attribute__((constructor)) static void OnLoad() { Journal("load"); }
__attribute__((destructor)) static void OnUnload() { Journal("unload"); }

namespace {
int Command(const char* entry, HWND hwnd, LPCSTR cmdLine, LPSTR output, DWORD size) {
  // The line records which command entry was called, the command line, and the offered output size
  // or out=null.
  Journal(std::string(entry) + " " + cmdLine + (output ? " out=" + Num(size) : " out=null"));
  long long progress = EnvInt("PROGRESS", 0);
  // Progress is sent only after SetOwnerWindowEx and while TARC_PROGRESS is positive. Each message
  // carries TARC_STATE (0x0802 by default) as wParam. A nonzero reply ends the command at once
  // with 0x8020, and no output is written.
  if (owner_window && progress > 0) {
    UINT message = RegisterWindowMessageA("wm_arcextract");
    TExtractingInfoEx info{};
    for (long long i = 0; i < progress; ++i) {
      std::snprintf(info.SourceFileName, sizeof info.SourceFileName, "file%lld", i);
      info.WriteSize = static_cast<DWORD>(i);
      LRESULT reply = SendMessageA(owner_window, message, static_cast<WPARAM>(EnvInt("STATE", 0x0802)),
                                   reinterpret_cast<LPARAM>(&info));
      Journal("progress " + Num(i) + " reply " + Num(reply));
      if (reply) return 0x8020;
    }
  }
  if (output && size > 0) {
    if (Env("OUTPUTFILL")) {
      std::memset(output, 'x', size);  // no terminator at all
    } else {
      std::string text = Env("OUTPUT") ? Env("OUTPUT") : "";
      // At most size-1 bytes are copied, followed by a zero. With a size of 5, an OUTPUT of
      // abcdefg leaves abcd.
      size_t n = text.size() < size - 1 ? text.size() : size - 1;
      std::memcpy(output, text.data(), n);
      output[n] = 0;
    }
  }
  // The command's result is TARC_RESULT, 0 by default.
  return static_cast<int>(EnvInt("RESULT", 0));
}
}  // namespace

TARC_EXPORT int WINAPI TARC_MAIN(HWND hwnd, LPCSTR cmdLine, LPSTR output, DWORD size) {
  return Command(TARC_TEXT(TARC_MAIN), hwnd, cmdLine, output, size);
}

#ifdef TARC_MAIN2
TARC_EXPORT int WINAPI TARC_MAIN2(HWND hwnd, LPCSTR cmdLine, LPSTR output, DWORD size) {
  return Command(TARC_TEXT(TARC_MAIN2), hwnd, cmdLine, output, size);
}
#endif

TARC_EXPORT HARC WINAPI TARC_ENTRY(OpenArchive)(HWND hwnd, LPCSTR fileName, DWORD mode) {
  Journal(std::string("OpenArchive ") + fileName + " " + Num(mode));
  // Opening restarts the listing. A set TARC_OPEN forces the handle value, with 0 giving null.
  // Otherwise 0x5A5A is returned only for files that start with the magic bytes.
  next_entry = 0;
  if (Env("OPEN")) return reinterpret_cast<HARC>(static_cast<intptr_t>(EnvInt("OPEN", 0)));
  return StartsWithMagic(fileName) ? reinterpret_cast<HARC>(static_cast<intptr_t>(0x5A5A)) : nullptr;
}

TARC_EXPORT int WINAPI TARC_ENTRY(CloseArchive)(HARC harc) {
  Journal("CloseArchive " + Hex(harc));
  return 0;
}

TARC_EXPORT int WINAPI TARC_ENTRY(FindFirst)(HARC harc, LPCSTR wildName, TIndivisualInfo* info) {
  Journal("FindFirst " + Hex(harc) + " " + wildName);
  next_entry = 0;
  // A set TARC_FINDFIRST is returned as the code without filling info.
  if (Env("FINDFIRST")) return static_cast<int>(EnvInt("FINDFIRST", 0));
  return NextEntry(info);
}

TARC_EXPORT int WINAPI TARC_ENTRY(FindNext)(HARC harc, TIndivisualInfo* info) {
  Journal("FindNext " + Hex(harc));
  return NextEntry(info);
}

TARC_EXPORT int WINAPI TARC_ENTRY(ExtractMem)(HWND hwnd, LPCSTR cmdLine, LPBYTE buffer, DWORD size, int32_t* time,
                                      LPWORD attr, LPDWORD written) {
  Journal(std::string("ExtractMem ") + cmdLine);
  // No bytes are ever produced; only the count is zeroed.
  if (written) *written = 0;
  return 0;
}

TARC_EXPORT BOOL WINAPI TARC_ENTRY(CheckArchive)(LPCSTR fileName, int mode) {
  Journal(std::string("CheckArchive ") + fileName + " " + Num(mode));
  // The check passes unless TARC_CHECK says otherwise.
  return static_cast<BOOL>(EnvInt("CHECK", 1));
}

TARC_EXPORT BOOL WINAPI TARC_ENTRY(SetOwnerWindowEx)(HWND hwnd, LPARCHIVERPROC proc) {
  Journal(std::string("SetOwnerWindowEx") + (proc ? " proc" : ""));
  // The window is recorded even when TARC_SETOWNER makes the call report failure.
  owner_window = hwnd;
  return static_cast<BOOL>(EnvInt("SETOWNER", 1));
}

TARC_EXPORT BOOL WINAPI TARC_ENTRY(KillOwnerWindowEx)(HWND hwnd) {
  // "other" marks a call for a window other than the recorded one; the record is cleared in either
  // case.
  Journal(std::string("KillOwnerWindowEx") + (hwnd == owner_window ? "" : " other"));
  owner_window = nullptr;
  return TRUE;
}

#ifndef TARC_MINIMAL
TARC_EXPORT BOOL WINAPI TARC_ENTRY(GetWriteTimeEx)(HARC harc, FILETIME* time) {
  if (!Env("WRITETIME")) return FALSE;
  // The 64-bit value is split across the two halves, low first.
  unsigned long long value = std::strtoull(Env("WRITETIME"), nullptr, 0);
  time->dwLowDateTime = static_cast<DWORD>(value);
  time->dwHighDateTime = static_cast<DWORD>(value >> 32);
  return TRUE;
}

TARC_EXPORT BOOL WINAPI TARC_ENTRY(GetCreateTimeEx)(HARC, FILETIME*) { return FALSE; }
TARC_EXPORT BOOL WINAPI TARC_ENTRY(GetAccessTimeEx)(HARC, FILETIME*) { return FALSE; }

TARC_EXPORT BOOL WINAPI TARC_ENTRY(GetOriginalSizeEx)(HARC, int64_t* size) {
  // Reports TARC_SIZE64 as the 64-bit original size, and fails when that variable is unset.
  if (!Env("SIZE64")) return FALSE;
  *size = EnvInt("SIZE64", 0);
  return TRUE;
}

TARC_EXPORT BOOL WINAPI TARC_ENTRY(GetCompressedSizeEx)(HARC, int64_t*) { return FALSE; }

TARC_EXPORT int WINAPI TARC_ENTRY(GetArchiveType)(LPCSTR fileName) {
  Journal(std::string("GetArchiveType ") + fileName);
  // Answers TARC_ARCHIVETYPE, 1 by default.
  return static_cast<int>(EnvInt("ARCHIVETYPE", 1));
}
#endif
