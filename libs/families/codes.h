// Result codes, progress states and archive type numbers of our libarchive-backed libraries.
// The codes are those every archiver library of this interface answers (0x8000 and above).
#pragma once
#include <exception>
#include <string>

namespace arcfam {

enum : int {
  ARC_OK = 0,
  ARC_ERROR_PASSWORD = 0x800A,          // an entry is encrypted: password missing or wrong
  ARC_ERROR_ALREADY_EXIST = 0x8010,     // a destination file exists and overwriting was not asked
  ARC_ERROR_MAKEDIRECTORY = 0x8012,     // a destination folder cannot be created
  ARC_ERROR_CANNOT_WRITE = 0x8013,      // a destination file or the archive cannot be written
  ARC_ERROR_CORRUPT = 0x8017,           // archive damaged (headers or entry data)
  ARC_ERROR_ARC_FILE_OPEN = 0x8018,     // archive cannot be opened
  ARC_ERROR_NOT_ARC_FILE = 0x8019,      // not an archive of this library's family
  ARC_ERROR_CANNOT_READ = 0x801A,       // a file to pack cannot be read
  ARC_ERROR_COMMAND_NAME = 0x801C,      // bad command line
  ARC_ERROR_ENOUGH_MEMORY = 0x801E,     // out of memory
  ARC_ERROR_USER_CANCEL = 0x8020,       // stopped by the owner window
  ARC_ERROR_HARC_ISNOT_OPENED = 0x8021, // bad archive handle
  ARC_ERROR_NOT_SUPPORT = 0x8023,       // the family's format cannot do this (creating LHA or RAR, ...)
  ARC_ERROR_RESPONSE_READ = 0x802A,     // response file cannot be read
  ARC_ERROR_NOT_FIND_FILE = 0x8031,     // no such file to pack / no such entry
  ARC_ERROR_MORE_DATA = 0x8032,         // ExtractMem buffer too small (filled as far as it goes)
  ARC_ERROR_UNEXPECTED_EOF = 0x8042,    // archive truncated
  ARC_ERROR_UNSAFE_NAME = 0x8050,       // an entry would land outside the destination, or is a link
  ARC_NO_MORE_ENTRIES = -1,             // FindFirst/FindNext: listing ended
};

// States sent as the first message parameter of "wm_arcextract".
enum : int { ARC_STATE_BEGIN = 0, ARC_STATE_INPROCESS = 1, ARC_STATE_END = 2 };

// GetArchiveType of the tar library: 1 tar, 2 tar.gz, 4 tar.Z, 6 tar.bz2; 0 none.
enum : int { ARC_TYPE_NONE = 0, ARC_TYPE_TAR = 1, ARC_TYPE_TGZ = 2, ARC_TYPE_TAZ = 4, ARC_TYPE_TBZ = 6 };

// A failure inside the library, carried to the entry point that turns it into its code.
class Error : public std::exception {
 public:
  Error(int code, std::string message) : code_(code), message_(std::move(message)) {}
  int code() const { return code_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  int code_;
  std::string message_;
};

}  // namespace arcfam
