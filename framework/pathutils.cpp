/*
 * Splits and rebuilds Windows path strings and wraps the platform's ANSI file functions. The
 * string functions use LastDelimiter's position as a character count, so the folder part ends just
 * after the last separator. They step over CP932 two-byte characters through IsTrailByteAt and
 * CharLengthAt. ExtractRelativePath expands both folder parts, compares them folder by folder and
 * builds the '..' steps from the remainder. The buffer-filling platform calls are retried with the
 * size the platform reports.
 */
#include "pathutils.h"

#include <vector>

#include <windows.h>

#include "strutils.h"

std::string ExtractFilePath(const std::string& fileName) {
  // Example: in "c:\a\b.txt" the last '\' is the fifth character, so LastDelimiter gives 5 and
  // "c:\a\" is kept. A result of 0 keeps nothing.
  return fileName.substr(0, static_cast<size_t>(LastDelimiter("\\:", fileName)));
}

std::string ExtractFileDir(const std::string& fileName) {
  size_t i = static_cast<size_t>(LastDelimiter("\\:", fileName));
  // Drop the last separator unless it belongs to a root ("c:\\", "\\") or a doubled one.
  if (i > 1 && fileName[i - 1] == '\\') {
    size_t prev = i - 2;
    bool prevIsDelimiter = (fileName[prev] == '\\' || fileName[prev] == ':') && !IsTrailByteAt(fileName, prev);
    if (!prevIsDelimiter) --i;
  }
  return fileName.substr(0, i);
}

std::string ExtractFileName(const std::string& fileName) {
  return fileName.substr(static_cast<size_t>(LastDelimiter("\\:", fileName)));
}

std::string ExtractFileExt(const std::string& fileName) {
  int i = LastDelimiter(".\\:", fileName);
  // The dot counts only when it is the last of '.', '\' and ':', so a dot in a folder name such as
  // "a.d\b" yields no extension.
  if (i > 0 && fileName[static_cast<size_t>(i) - 1] == '.') return fileName.substr(static_cast<size_t>(i) - 1);
  return {};
}

std::string ExtractFileDrive(const std::string& fileName) {
  if (fileName.size() >= 2 && fileName[1] == ':') return fileName.substr(0, 2);
  if (fileName.size() >= 2 && fileName[0] == '\\' && fileName[1] == '\\') {
    // \\server\share: up to the separator after the share name.
    int separators = 0;
    size_t i = 2;
    while (i < fileName.size()) {
      if (fileName[i] == '\\' && !IsTrailByteAt(fileName, i) && ++separators == 2) break;
      i += CharLengthAt(fileName, i);
    }
    return fileName.substr(0, i);
  }
  return {};
}

std::string ChangeFileExt(const std::string& fileName, const std::string& extension) {
  int i = LastDelimiter(".\\:", fileName);
  // With no dot after the last separator the extension is appended, so ("a", ".ini") gives
  // "a.ini".
  if (i == 0 || fileName[static_cast<size_t>(i) - 1] != '.') return fileName + extension;
  return fileName.substr(0, static_cast<size_t>(i) - 1) + extension;
}

namespace {
// Folder names of a path part such as "a\\b\\" (a trailing separator ends the last name).
std::vector<std::string> SplitFolders(const std::string& path) {
  std::vector<std::string> parts;
  std::string current;
  for (size_t i = 0; i < path.size();) {
    size_t len = CharLengthAt(path, i);
    // Only a one-byte '\' splits. A doubled separator yields an empty name.
    if (len == 1 && path[i] == '\\') {
      parts.push_back(current);
      current.clear();
    } else {
      current.append(path, i, len);
    }
    i += len;
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}
}  // namespace

std::string ExtractRelativePath(const std::string& baseName, const std::string& destName) {
  std::string basePath = ExpandFileName(ExtractFilePath(baseName));
  std::string destPath = ExpandFileName(ExtractFilePath(destName));
  if (!AnsiSameText(ExtractFileDrive(basePath), ExtractFileDrive(destPath))) return destName;
  std::string drive = ExtractFileDrive(basePath);
  std::vector<std::string> base = SplitFolders(IncludeTrailingBackslash(basePath).substr(drive.size()));
  // Both lists begin with an empty name for the '\' after the drive, and that name always matches.
  std::vector<std::string> dest = SplitFolders(IncludeTrailingBackslash(destPath).substr(drive.size()));
  size_t common = 0;
  while (common < base.size() && common < dest.size() && AnsiSameText(base[common], dest[common])) ++common;
  std::string result;
  for (size_t i = common; i < base.size(); ++i) result += "..\\";
  for (size_t i = common; i < dest.size(); ++i) result += dest[i] + "\\";
  return result + ExtractFileName(destName);
}

std::string ExpandFileName(const std::string& fileName) {
  if (fileName.empty()) return fileName;
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    LPSTR filePart = nullptr;
    DWORD n = GetFullPathNameA(fileName.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), &filePart);
    if (n == 0) return fileName;
    // GetFullPathNameA returns the length without terminator when the path fits, otherwise the
    // size needed with it, so n >= size means a retry.
    if (n < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(n + 1);
  }
}

bool FileExists(const std::string& fileName) {
  // Names with '*' or '?' are rejected before the platform is asked.
  if (fileName.find_first_of("*?") != std::string::npos) return false;
  DWORD attr = GetFileAttributesA(fileName.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const std::string& directory) {
  DWORD attr = GetFileAttributesA(directory.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool DeleteFile(const std::string& fileName) { return DeleteFileA(fileName.c_str()) != FALSE; }
bool RemoveDir(const std::string& directory) { return RemoveDirectoryA(directory.c_str()) != FALSE; }
bool CreateDir(const std::string& directory) { return CreateDirectoryA(directory.c_str(), nullptr) != FALSE; }

bool ForceDirectories(const std::string& directory) {
  if (directory.empty()) throw EInOutError("Unable to create directory", ERROR_INVALID_NAME);
  std::string dir = ExcludeTrailingBackslash(directory);
  // When stripping the trailing separator leaves nothing, the path is used as given.
  if (dir.empty()) dir = directory;
  if (DirectoryExists(dir)) return true;
  std::string parent = ExtractFileDir(dir);
  // Recursion stops where ExtractFileDir gives no shorter string: "c:\" gives "c:\" again, so a
  // root is never created.
  if (!parent.empty() && parent.size() < dir.size() && !DirectoryExists(parent) && !ForceDirectories(parent))
    return false;
  // The folder may have appeared between the check and the call, so an existing folder also counts
  // as success.
  return CreateDir(dir) || DirectoryExists(dir);
}

std::string GetCurrentDir() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n == 0) return {};
    if (n < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(n + 1);
  }
}

bool SetCurrentDir(const std::string& directory) { return SetCurrentDirectoryA(directory.c_str()) != FALSE; }

int32_t FileAge(const std::string& fileName) {
  if (fileName.find_first_of("*?") != std::string::npos) return -1;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(fileName.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return -1;
  // Only the first match's data is needed, so the search handle is closed at once.
  FindClose(h);
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  FILETIME local;
  WORD date = 0, time = 0;
  if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToDosDateTime(&local, &date, &time))
    return -1;
  // The DOS date fills the high 16 bits and the time the low 16.
  return static_cast<int32_t>((static_cast<uint32_t>(date) << 16) | time);
}

int32_t FileGetAttr(const std::string& fileName) {
  // INVALID_FILE_ATTRIBUTES becomes -1 through the cast.
  return static_cast<int32_t>(GetFileAttributesA(fileName.c_str()));
}

int32_t FileSetAttr(const std::string& fileName, int32_t attr) {
  if (SetFileAttributesA(fileName.c_str(), static_cast<DWORD>(attr))) return 0;
  return static_cast<int32_t>(GetLastError());
}
