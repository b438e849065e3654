// The archive layer's exceptions and the helpers that turn library result codes into them.
#pragma once
#include <string>

#include "sysutils.h"

class EArchiver : public Exception {
 public:
  explicit EArchiver(std::string message, int errorCode = 0)
      : Exception(std::move(message)), ErrorCode(errorCode) {}
  int ErrorCode;  // the library's code when raised by ArchiverCheck, else 0
};

// A library file that could not be loaded.
class ENoArchiverDLL : public EArchiver {
 public:
  ENoArchiverDLL(const std::string& archiveKindName, const std::string& dllName);
};

// A required entry point that the loaded library does not export.
class EEntryNotFound : public EArchiver {
 public:
  EEntryNotFound(const std::string& dllPath, const std::string& entryName);
};

// A self-extractor stub or module that is needed and not found.
class ESfxNoRequiredFile : public EArchiver {
 public:
  ESfxNoRequiredFile(const std::string& archiveKind, const std::string& sfxKind, const std::string& requiredFile);
};

// Library error codes start above 0x8000.
constexpr int ArchiverErrorFirst = 0x8001;

std::string ArchiverErrorMsg(int code);
// Returns code when it is not an error code; raises EArchiver (ErrorCode = code) otherwise.
int ArchiverCheck(int code);
