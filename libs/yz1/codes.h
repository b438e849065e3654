// Result codes, progress states and archive type numbers of the Yz1 library.
#pragma once

// Result codes of the main entry and of the entries that return a code.
enum : int {
  YZ1_OK = 0,
  YZ1_ERROR_PASSWORD = 0x800A,          // password needed, or the one given is wrong
  YZ1_ERROR_VERSION = 0x800B,           // written by a newer, incompatible version
  YZ1_ERROR_ALREADY_EXIST = 0x8010,     // destination file exists and -y was not given
  YZ1_ERROR_MAKEDIRECTORY = 0x8012,     // a destination folder cannot be created
  YZ1_ERROR_CANNOT_WRITE = 0x8013,      // a destination file or the archive cannot be written
  YZ1_ERROR_CORRUPT = 0x8017,           // archive damaged (header, index, block or entry data)
  YZ1_ERROR_ARC_FILE_OPEN = 0x8018,     // archive cannot be opened
  YZ1_ERROR_NOT_ARC_FILE = 0x8019,      // not a Yz1 archive
  YZ1_ERROR_CANNOT_READ = 0x801A,       // a file to pack cannot be read
  YZ1_ERROR_COMMAND_NAME = 0x801C,      // bad command line
  YZ1_ERROR_ENOUGH_MEMORY = 0x801E,     // out of memory
  YZ1_ERROR_USER_CANCEL = 0x8020,       // stopped by the owner window
  YZ1_ERROR_HARC_ISNOT_OPENED = 0x8021, // bad archive handle
  YZ1_ERROR_NOT_SUPPORT = 0x8023,       // request not supported
  YZ1_ERROR_TMP_OPEN = 0x8025,          // temporary file cannot be created
  YZ1_ERROR_RESPONSE_READ = 0x802A,     // response file cannot be read
  YZ1_ERROR_NOT_FIND_FILE = 0x8031,     // no such file to pack / no such entry
  YZ1_ERROR_MORE_DATA = 0x8032,         // ExtractMem buffer too small (filled as far as it goes)
  YZ1_ERROR_UNEXPECTED_EOF = 0x8042,    // archive truncated
  YZ1_ERROR_UNSAFE_NAME = 0x8050,       // entry name would land outside the destination
  YZ1_ERROR_DISK_FULL = 0x8051,         // the sizes the archive declares exceed the free space
  YZ1_ERROR_NO_MORE_ENTRIES = -1,       // FindFirst/FindNext: listing ended
};

// States sent as the first message parameter of "wm_arcextract".
enum : int {
  YZ1_STATE_BEGIN = 0,     // an entry starts
  YZ1_STATE_INPROCESS = 1, // bytes of the current entry done (WriteSize)
  YZ1_STATE_END = 2,       // the operation ended
  YZ1_STATE_OPEN = 3,      // the archive was opened
};

// Archive type numbers of Yz1GetArchiveType.
enum : int { YZ1_TYPE_NONE = 0, YZ1_TYPE_PLAIN = 1, YZ1_TYPE_PROTECTED = 2 };
