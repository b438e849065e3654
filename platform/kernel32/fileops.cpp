// Operations on files and folders by name: delete, copy, move, create and remove folders,
// attributes.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

#include "codepage.h"
#include "fileattr.h"
#include "openfiles.h"
#include "pathmap.h"
#include "winbase.h"

using namespace winapi;

namespace {

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

DWORD missing_error(const ResolvedPath& path) {
  return path.parent_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

bool resolve_existing(LPCSTR name, ResolvedPath& path, struct stat& lst) {
  DWORD error = 0;
  if (!name) return fail(ERROR_PATH_NOT_FOUND);
  if (!resolve_path(name, path, error, 0, &lst)) return fail(error);
  if (!path.exists || (!path.has_entry_stat && lstat(path.unix.c_str(), &lst) != 0)) return fail(missing_error(path));
  return true;
}

// Copies data, mode, stored attributes and modification time of source into a temporary file
// beside target, then renames it over target, so target is either old or complete.
bool copy_file_contents(const std::string& source, const struct stat& st, const std::string& target) {
  int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail(error_from_errno(errno));
  std::random_device random;
  std::string temp;
  int out = -1;
  for (int attempt = 0; attempt < 16 && out < 0; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof(suffix), ".~%08x.tmp", random());
    temp = target + suffix;
    out = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) {
    int e = errno;
    close(in);
    return fail(error_from_errno(e));
  }
  char buffer[65536];
  int error = 0;
  for (;;) {
    ssize_t n = read(in, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        error = w < 0 ? errno : ENOSPC;
        break;
      }
      done += w;
    }
    if (error) break;
  }
  close(in);
  if (!error) {
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
    if (fchmod(out, st.st_mode & 07777) != 0) error = errno;
  }
  if (close(out) != 0 && !error) error = errno;
  if (!error) {
    struct stat lst;
    DWORD attributes = lstat(source.c_str(), &lst) == 0 ? attributes_of(source, lst, {}) : FILE_ATTRIBUTE_ARCHIVE;
    DWORD ignored = 0;
    store_attributes(temp, false, attributes | FILE_ATTRIBUTE_ARCHIVE, ignored);
    if (rename(temp.c_str(), target.c_str()) != 0) error = errno;
  }
  if (error) {
    unlink(temp.c_str());
    return fail(error_from_errno(error));
  }
  return true;
}

}  // namespace

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  ResolvedPath path;
  struct stat lst;
  if (!resolve_existing(lpFileName, path, lst)) return FALSE;
  if (S_ISDIR(lst.st_mode)) return fail(ERROR_ACCESS_DENIED);
  if (!S_ISLNK(lst.st_mode) && !(lst.st_mode & S_IWUSR)) return fail(ERROR_ACCESS_DENIED);
  if (!open_handles_allow_delete(lst.st_dev, lst.st_ino)) return fail(ERROR_SHARING_VIOLATION);
  if (unlink(path.unix.c_str()) != 0) return fail(error_from_errno(errno));
  return TRUE;
}

BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
  ResolvedPath source, target;
  struct stat lst;
  if (!resolve_existing(lpExistingFileName, source, lst)) return FALSE;
  struct stat st;
  if (stat(source.unix.c_str(), &st) != 0) return fail(error_from_errno(errno));
  if (S_ISDIR(st.st_mode)) return fail(ERROR_ACCESS_DENIED);
  DWORD error = 0;
  if (!lpNewFileName) return fail(ERROR_PATH_NOT_FOUND);
  if (!resolve_path(lpNewFileName, target, error)) return fail(error);
  if (!target.parent_exists) return fail(ERROR_PATH_NOT_FOUND);
  struct stat existing;
  if (target.exists && stat(target.unix.c_str(), &existing) == 0) {
    if (bFailIfExists) return fail(ERROR_FILE_EXISTS);
    if (existing.st_dev == st.st_dev && existing.st_ino == st.st_ino) return fail(ERROR_SHARING_VIOLATION);
    if (S_ISDIR(existing.st_mode) || !(existing.st_mode & S_IWUSR)) return fail(ERROR_ACCESS_DENIED);
    if (!open_handles_allow_delete(existing.st_dev, existing.st_ino)) return fail(ERROR_SHARING_VIOLATION);
  }
  return copy_file_contents(source.unix, st, target.unix) ? TRUE : FALSE;
}

BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  ResolvedPath source, target;
  struct stat lst;
  if (!resolve_existing(lpExistingFileName, source, lst)) return FALSE;
  if (!lpNewFileName) return fail(ERROR_INVALID_PARAMETER);  // deletion at reboot is not offered
  DWORD error = 0;
  if (!resolve_path(lpNewFileName, target, error)) return fail(error);
  if (!target.parent_exists) return fail(ERROR_PATH_NOT_FOUND);
  if (!open_handles_allow_delete(lst.st_dev, lst.st_ino)) return fail(ERROR_SHARING_VIOLATION);

  std::string destination = target.unix;
  struct stat existing;
  if (target.exists && lstat(target.unix.c_str(), &existing) == 0) {
    if (existing.st_dev == lst.st_dev && existing.st_ino == lst.st_ino) {
      // The same entry under another case: rename to the name as given.
      size_t slash = target.unix.rfind('/');
      std::u16string given = target.windows.substr(target.windows.rfind(u'\\') + 1);
      destination = target.unix.substr(0, slash + 1) + utf16_to_utf8(given);
    } else {
      if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) return fail(ERROR_ALREADY_EXISTS);
      if (S_ISDIR(existing.st_mode) || S_ISDIR(lst.st_mode)) return fail(ERROR_ACCESS_DENIED);
      if (!S_ISLNK(existing.st_mode) && !(existing.st_mode & S_IWUSR)) return fail(ERROR_ACCESS_DENIED);
      if (!open_handles_allow_delete(existing.st_dev, existing.st_ino)) return fail(ERROR_SHARING_VIOLATION);
    }
  }
  if (renameat2(AT_FDCWD, source.unix.c_str(), AT_FDCWD, destination.c_str(),
                (dwFlags & MOVEFILE_REPLACE_EXISTING) || destination != target.unix ? 0 : RENAME_NOREPLACE) == 0)
    return TRUE;
  int e = errno;
  if (e == EEXIST) return fail(ERROR_ALREADY_EXISTS);
  if (e == EXDEV && (dwFlags & MOVEFILE_COPY_ALLOWED) && S_ISREG(lst.st_mode)) {
    struct stat st;
    if (stat(source.unix.c_str(), &st) != 0) return fail(error_from_errno(errno));
    if (!copy_file_contents(source.unix, st, destination)) return FALSE;
    if (unlink(source.unix.c_str()) != 0) return fail(error_from_errno(errno));
    return TRUE;
  }
  return fail(error_from_errno(e));
}

BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
  return MoveFileExA(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  ResolvedPath path;
  DWORD error = 0;
  if (!lpPathName) return fail(ERROR_PATH_NOT_FOUND);
  if (!resolve_path(lpPathName, path, error)) return fail(error);
  if (path.exists) return fail(ERROR_ALREADY_EXISTS);
  if (!path.parent_exists) return fail(ERROR_PATH_NOT_FOUND);
  if (mkdir(path.unix.c_str(), 0777) != 0) {
    int e = errno;
    return fail(e == ENOENT ? ERROR_PATH_NOT_FOUND : error_from_errno(e));
  }
  return TRUE;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName) {
  ResolvedPath path;
  struct stat lst;
  if (!resolve_existing(lpPathName, path, lst)) return FALSE;
  if (path.is_root) return fail(ERROR_ACCESS_DENIED);
  if (S_ISLNK(lst.st_mode)) {
    struct stat st;
    if (stat(path.unix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(ERROR_DIRECTORY);
    if (unlink(path.unix.c_str()) != 0) return fail(error_from_errno(errno));
    return TRUE;
  }
  if (!S_ISDIR(lst.st_mode)) return fail(ERROR_DIRECTORY);
  if (!(lst.st_mode & S_IWUSR)) return fail(ERROR_ACCESS_DENIED);
  if (rmdir(path.unix.c_str()) != 0) {
    int e = errno;
    return fail(e == EEXIST ? ERROR_DIR_NOT_EMPTY : error_from_errno(e));
  }
  return TRUE;
}

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
  ResolvedPath path;
  struct stat lst;
  if (!resolve_existing(lpFileName, path, lst)) return INVALID_FILE_ATTRIBUTES;
  return attributes_of(path.unix, lst, path.is_root ? std::string_view() : std::string_view(path.name));
}

BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
  ResolvedPath path;
  struct stat lst;
  if (!resolve_existing(lpFileName, path, lst)) return FALSE;
  struct stat st = lst;
  if (S_ISLNK(lst.st_mode) && stat(path.unix.c_str(), &st) != 0) return fail(error_from_errno(errno));
  mode_t mode = st.st_mode & 07777;
  mode_t wanted = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~static_cast<mode_t>(0222))
                                                                : (mode | S_IWUSR);
  DWORD error = 0;
  if (!store_attributes(path.unix, S_ISDIR(st.st_mode), dwFileAttributes, error)) return fail(error);
  if (wanted != mode && chmod(path.unix.c_str(), wanted) != 0) return fail(error_from_errno(errno));
  return TRUE;
}
