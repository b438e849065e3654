// What the library-driven drivers share: their unit binding's life, the call of a library's
// command entry, self-extractor files, the content tests' open probe.
#pragma once
#include <string>
#include <vector>

#include <windows.h>

#include "archiverdll.h"
#include "cmdopt.h"

namespace driverkit {

// Creates and loads the unit's binding unless it exists; on failure nothing is kept and the
// library's ENoArchiverDLL propagates.
TArchiverDll& LoadBinding(TArchiverDll*& binding, const char* kindName, const char* dllName, const char* prefix);
void FreeBinding(TArchiverDll*& binding);

// The command entry with the caller's output string as buffer (null when it is empty).
int CallCommand(TCustomArchiverDll& dll, HWND hwnd, const std::string& cmdLine, std::string& output);

// Full name of a file on the system search path (512 characters at most), or empty.
std::string FindOnSearchPath(const std::string& name);

// The archive's name with `extension`, moved into destFolder when one is given.
std::string SfxOutputName(const std::string& archiveName, const std::string& extension,
                          const std::string& destFolder);

// Writes the files of `parts` one after another into outName. The data goes to a temporary file
// in the same folder which replaces outName only when complete: a failure leaves no partial
// program and the earlier file, if any, untouched.
void WriteJoinedFile(const std::string& outName, const std::vector<std::string>& parts);

// The framework's assertion failure: the text followed by the place that checked it.
[[noreturn]] void AssertionFailed(const char* text, const char* unit, int line);

// The content tests' probe: whether the library opens fileName (absolute), closing the handle.
// Never raises.
bool LibraryOpens(TCustomArchiverDll& dll, const std::string& fileName);

// A one-element file list.
struct OneName {
  explicit OneName(std::string name) : Name(std::move(name)), Rec(Name) {}
  OneName(const OneName&) = delete;
  OneName& operator=(const OneName&) = delete;
  TFileArray Array() const { return TFileArray(&Rec, 1); }
  std::string Name;
  TVarRec Rec;
};

}  // namespace driverkit
