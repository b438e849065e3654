// Files through our Windows API: paths, whole writes, and a temporary file that takes its
// place only when complete.
#pragma once
#include <string>
#include <string_view>

#include <windows.h>

namespace arcfam {

// Writes all n bytes; false on failure.
bool write_all(HANDLE h, const void* p, size_t n);

// "C:\a" + "b" => "C:\a\b"; "C:\a\" + "b" => "C:\a\b"; "" + "b" => "b".
std::string join_path(std::string_view dir, std::string_view name);
// Folder part without the trailing backslash: "C:\a\b.zip" => "C:\a"; "b.zip" => "".
std::string parent_of(std::string_view path);
std::string full_path(const std::string& path);

// A new temporary file in a folder, removed when the object goes unless committed.
class TempFile {
 public:
  // Error(ARC_ERROR_CANNOT_WRITE) when it cannot be created.
  explicit TempFile(const std::string& folder);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  HANDLE handle() const { return handle_; }
  const std::string& path() const { return path_; }
  // Flushed, closed and renamed over target with the rename written through; false on failure
  // (the target is then as it was).
  bool commit(const std::string& target);

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  std::string path_;
};

}  // namespace arcfam
