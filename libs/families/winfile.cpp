/*
 * Windows file helpers on ANSI code-page paths. They write in bounded pieces and join or split
 * paths while stepping over double-byte characters. They also provide a temporary file that sits
 * under a generated name until commit renames it over its target; otherwise the destructor deletes
 * it.
 */
#include "winfile.h"

#include "codes.h"

namespace arcfam {

bool write_all(HANDLE h, const void* p, size_t n) {
  const char* c = static_cast<const char*>(p);
  while (n > 0) {
    // WriteFile takes a DWORD count, so each piece is capped at 1 GiB. A write that reports 0
    // bytes counts as a failure, which keeps the loop from spinning.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
    DWORD wrote = 0;
    if (!WriteFile(h, c, chunk, &wrote, nullptr) || wrote == 0) return false;
    c += wrote;
    n -= wrote;
  }
  return true;
}

std::string join_path(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string out(dir);
  bool has_backslash = false;
  for (size_t i = 0; i < out.size(); ++i) {
    // Skipping the trail byte keeps a double-byte character whose second byte equals '\' from
    // being read as a trailing separator.
    if (IsDBCSLeadByte(static_cast<unsigned char>(out[i])) && i + 1 < out.size()) {
      ++i;
      has_backslash = false;
    } else {
      has_backslash = out[i] == '\\';
    }
  }
  if (!has_backslash) out += '\\';
  return out + std::string(name);
}

std::string parent_of(std::string_view path) {
  size_t last = std::string_view::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsDBCSLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size())
      ++i;
    else if (path[i] == '\\' || path[i] == '/')
      last = i;
  }
  if (last == std::string_view::npos) return std::string();
  return std::string(path.substr(0, last));
}

std::string full_path(const std::string& path) {
  char buf[MAX_PATH * 4];
  DWORD n = GetFullPathNameA(path.c_str(), sizeof buf, buf, nullptr);
  // Returns the path unchanged when the call fails or the result does not fit; in that case n is
  // the size the call needed.
  if (n == 0 || n >= sizeof buf) return path;
  return std::string(buf, n);
}

TempFile::TempFile(const std::string& folder) {
  char name[MAX_PATH * 4] = {};
  // With unique number 0, GetTempFileNameA creates the file itself. CreateFileA below then reopens
  // it, and CREATE_ALWAYS truncates it.
  if (!GetTempFileNameA(folder.c_str(), "~ar", 0, name))
    throw Error(ARC_ERROR_CANNOT_WRITE, "cannot create a temporary file in " + folder);
  path_ = name;
  handle_ = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) {
    DeleteFileA(name);
    path_.clear();
    throw Error(ARC_ERROR_CANNOT_WRITE, "cannot create a temporary file in " + folder);
  }
}

TempFile::~TempFile() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  if (!path_.empty()) DeleteFileA(path_.c_str());
}

bool TempFile::commit(const std::string& target) {
  // Flush and close both run even if one fails. The handle is marked closed before any early
  // return so the destructor cannot close it twice, while path_ stays set so the destructor
  // removes the file.
  bool ok = FlushFileBuffers(handle_) != FALSE;
  ok = CloseHandle(handle_) != FALSE && ok;
  handle_ = INVALID_HANDLE_VALUE;
  if (!ok) return false;
  if (!MoveFileExA(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return false;
  // Clearing path_ keeps the destructor from deleting the committed target.
  path_.clear();
  return true;
}

}  // namespace arcfam
