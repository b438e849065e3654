// Path helpers. The string-only functions never touch the disk; the others go through the
// platform's file functions. A folder part is everything up to and including the last '\\' or
// ':' that is a character of its own (a CP932 trail byte 0x5C is not a separator).
#pragma once
#include <cstdint>
#include <string>

#include "sysutils.h"

// ---- string-only
//   ExtractFilePath("c:\\a\\b.txt") => "c:\\a\\";  ("c:b.txt") => "c:";  ("b.txt") => ""
std::string ExtractFilePath(const std::string& fileName);
//   ExtractFileDir("c:\\a\\b.txt") => "c:\\a";  ("c:\\b.txt") => "c:\\";  ("\\b") => "\\"
std::string ExtractFileDir(const std::string& fileName);
//   ExtractFileName("c:\\a\\b.txt") => "b.txt";  ("c:") => ""
std::string ExtractFileName(const std::string& fileName);
//   ExtractFileExt("c:\\a.d\\b.txt") => ".txt";  ("c:\\a.d\\b") => ""
std::string ExtractFileExt(const std::string& fileName);
//   ExtractFileDrive("c:\\a") => "c:";  ("\\\\srv\\share\\a") => "\\\\srv\\share";  ("a") => ""
std::string ExtractFileDrive(const std::string& fileName);
//   ChangeFileExt("a.txt", ".ini") => "a.ini";  ("a", ".ini") => "a.ini";  ("a.b\\c", "") => "a.b\\c"
std::string ChangeFileExt(const std::string& fileName, const std::string& extension);
// The path of destName relative to the folder part of baseName (case-insensitive in the locale):
//   ExtractRelativePath("c:\\base\\", "c:\\base\\sub\\x.txt") => "sub\\x.txt"
//   ExtractRelativePath("c:\\base\\a\\", "c:\\base\\b\\x.txt") => "..\\b\\x.txt"
// On another drive destName comes back unchanged.
std::string ExtractRelativePath(const std::string& baseName, const std::string& destName);

// ---- file system
// Absolute form against the current folder ("." and ".." resolved); the name itself when the
// platform refuses it.
std::string ExpandFileName(const std::string& fileName);
// An entry of that name exists and is not a folder. Wildcards never match.
bool FileExists(const std::string& fileName);
// The attributes can be read and include the directory bit.
bool DirectoryExists(const std::string& directory);
bool DeleteFile(const std::string& fileName);
bool RemoveDir(const std::string& directory);
bool CreateDir(const std::string& directory);
// Creates every missing folder of the path; true when the folder exists afterwards.
// An empty path raises EInOutError "Unable to create directory".
bool ForceDirectories(const std::string& directory);
std::string GetCurrentDir();
bool SetCurrentDir(const std::string& directory);
// Last-write time as a local MS-DOS date-time stamp (date in the high word); -1 when missing.
int32_t FileAge(const std::string& fileName);
// Attribute word, or -1 when the attributes cannot be read.
int32_t FileGetAttr(const std::string& fileName);
// 0 on success, otherwise the platform's error code.
int32_t FileSetAttr(const std::string& fileName, int32_t attr);
