// Operations on files and folders by name: delete, copy, move, create and remove folders,
// attributes.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "codepage.h"
#include "durable.h"
#include "errno_map.h"
#include "fileapi.h"
#include "fileattr.h"
#include "openfiles.h"
#include "pathmap.h"
#include "winbase.h"

using namespace winapi;

namespace {

// Records the error for GetLastError and returns FALSE, so each failure path is a single return;
// resolve_existing also uses it, where FALSE becomes false.
BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Chooses between the two not-found codes by whether the containing folder exists: a missing file
// in an existing folder gives ERROR_FILE_NOT_FOUND, and a missing folder on the way gives
// ERROR_PATH_NOT_FOUND.
DWORD missing_error(const ResolvedPath& path) {
  return path.parent_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// Resolves name and leaves in lst the entry's own status, with a final link not followed. It
// returns false with the last error set when name is null, cannot be resolved, or names nothing.
bool resolve_existing(LPCSTR name, ResolvedPath& path, struct stat& lst) {
  DWORD error = 0;
  if (!name) return fail(ERROR_PATH_NOT_FOUND);
  if (!resolve_path(name, path, error, 0, &lst)) return fail(error);
  // When resolve_path reports has_entry_stat, lst is taken as already filled by it; otherwise
  // lstat fills it here. An lstat that fails after a successful resolve is reported the same way
  // as an absent entry.
  if (!path.exists || (!path.has_entry_stat && lstat(path.unix.c_str(), &lst) != 0)) return fail(missing_error(path));
  return true;
}

// Fills a temporary file beside target with the data, stored attributes, mode and times of
// source, complete and flushed; the caller renames it into place.
DWORD copy_to_pending(const std::string& source, const struct stat& st, const std::string& target,
                      PendingFile& out) {
  // The source is opened before the temporary is created, so an unreadable or vanished source
  // fails before anything appears beside target.
  int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return error_from_errno(errno);
  // The temporary starts as 0600; the source's own mode is applied only later, after the
  // attributes have been stored.
  int e = out.create(target, 0600);
  if (e) {
    close(in);
    return error_creating(e);
  }
  char buffer[65536];
  for (;;) {
    ssize_t n = read(in, buffer, sizeof(buffer));
    // A read interrupted by a signal is retried. Any other read error is kept in e, and a zero
    // read ends the loop at end of file.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) e = errno;
    if (n <= 0) break;
    // e is shared by read and write failures, so a single check after the loop covers both;
    // write_all returns an errno value, as the mapping at the return shows.
    if ((e = write_all(out.fd(), buffer, static_cast<size_t>(n)))) break;
  }
  close(in);
  // On a failed read or write the pending file is never finished, so nothing is renamed into
  // place.
  if (e) return error_from_errno(e);
  // Attributes while the copy is still writable (user attributes need write permission), then
  // the mode, then the times, which the two before would change.
  struct stat lst;
  // If the source can no longer be lstat'ed, the copy gets only the archive attribute.
  DWORD attributes = lstat(source.c_str(), &lst) == 0 ? attributes_of(source, lst, {}) : FILE_ATTRIBUTE_ARCHIVE;
  DWORD error = ERROR_SUCCESS;
  // A file system without extended attributes keeps only what the mode holds (read-only).
  if (!store_attributes(out.path(), false, attributes | FILE_ATTRIBUTE_ARCHIVE, error) && error != ERROR_NOT_SUPPORTED)
    return error;
  // st comes from stat, which follows links, so the copy takes the mode of the file the source
  // points to; masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops
  // the file type.
  if (fchmod(out.fd(), st.st_mode & 07777) != 0) return error_from_errno(errno);
  // The order is access time, then modification time, as futimens expects; the copy therefore
  // shows the source's write time, not the time of the copy.
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (futimens(out.fd(), times) != 0) return error_from_errno(errno);
  e = out.finish();
  return e ? error_from_errno(e) : ERROR_SUCCESS;
}

// The data goes into a pending file first and commit gives it the target name, so target never
// shows a partial copy; commit returns an errno value.
BOOL copy_file_contents(const std::string& source, const struct stat& st, const std::string& target) {
  PendingFile pending;
  DWORD error = copy_to_pending(source, st, target, pending);
  if (error != ERROR_SUCCESS) return fail(error);
  if (int e = pending.commit(target)) return fail(error_from_errno(e));
  return TRUE;
}

// A move to another device: a copy, then the source removed. A target it replaces is kept aside
// until the source is gone; when the source cannot be removed, the copy is taken back and the old
// target put back, so that a failed move leaves both names as they were.
BOOL move_across_devices(const std::string& source, const std::string& target, bool target_exists) {
  // stat follows links, but MoveFileExA only calls this for a source that is itself a regular
  // file.
  struct stat st;
  if (stat(source.c_str(), &st) != 0) return fail(error_from_errno(errno));
  PendingFile copy;
  // The copy is built before anything else changes, so a failure here leaves the source and any
  // existing target untouched.
  DWORD error = copy_to_pending(source, st, target, copy);
  if (error != ERROR_SUCCESS) return fail(error);
  PendingFile aside;  // a free name beside target for the replaced file, removed on success
  if (target_exists) {
    // A free name is reserved beside target and finished, and then the old target is renamed onto
    // it; if any step fails, the move stops with both names unchanged.
    int e = aside.create(target);
    if (!e) e = aside.finish();
    if (!e && rename(target.c_str(), aside.path().c_str()) != 0) e = errno;
    if (e) return fail(error_from_errno(e));
  }
  // Undoes the target side. With no earlier target it removes the committed copy; otherwise it
  // renames the kept file back over the target name, and aside.release is called only after that
  // rename succeeds.
  auto put_back = [&] {
    if (!target_exists) {
      unlink(target.c_str());
    } else if (rename(aside.path().c_str(), target.c_str()) == 0) {
      aside.release();
    }
    sync_folder_of(target);
  };
  if (int e = copy.commit(target)) {
    put_back();
    return fail(error_from_errno(e));
  }
  // errno is saved before put_back, whose unlink, rename and sync calls can overwrite it.
  if (unlink(source.c_str()) != 0) {
    int e = errno;
    put_back();
    return fail(error_from_errno(e));
  }
  // The source's removal is flushed to its folder on disk before the move is reported as done.
  if (int e = sync_folder_of(source)) return fail(error_from_errno(e));
  return TRUE;
}

}  // namespace

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  ResolvedPath path;
  struct stat lst;
  if (!resolve_existing(lpFileName, path, lst)) return FALSE;
  // Folders cannot be removed through this call.
  if (S_ISDIR(lst.st_mode)) return fail(ERROR_ACCESS_DENIED);
  // A file without owner write permission counts as read-only and is refused. A symbolic link's
  // own mode is not checked, so the link is removed whatever its target's mode is.
  if (!S_ISLNK(lst.st_mode) && !(lst.st_mode & S_IWUSR)) return fail(ERROR_ACCESS_DENIED);
  // Open handles are found by device and inode; if any of them does not allow deletion, the call
  // fails with a sharing violation.
  if (!open_handles_allow_delete(lst.st_dev, lst.st_ino)) return fail(ERROR_SHARING_VIOLATION);
  if (unlink(path.unix.c_str()) != 0) return fail(error_from_errno(errno));
  return TRUE;
}

BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
  ResolvedPath source, target;
  struct stat lst;
  if (!resolve_existing(lpExistingFileName, source, lst)) return FALSE;
  struct stat st;
  // stat follows links, so a link given as the source copies its target's data and mode, and a
  // link to a folder is refused on the next line.
  if (stat(source.unix.c_str(), &st) != 0) return fail(error_from_errno(errno));
  if (S_ISDIR(st.st_mode)) return fail(ERROR_ACCESS_DENIED);
  DWORD error = 0;
  if (!lpNewFileName) return fail(ERROR_PATH_NOT_FOUND);
  if (!resolve_path(lpNewFileName, target, error)) return fail(error);
  if (!target.parent_exists) return fail(ERROR_PATH_NOT_FOUND);
  struct stat existing;
  // stat follows links here too. When it fails, for example on a dangling link, the checks are
  // skipped and the copy goes ahead.
  if (target.exists && stat(target.unix.c_str(), &existing) == 0) {
    if (bFailIfExists) return fail(ERROR_FILE_EXISTS);
    // Both names lead to the same file (a hard link, a symbolic link, or the same entry), and this
    // is refused rather than replacing the file with a copy of itself.
    if (existing.st_dev == st.st_dev && existing.st_ino == st.st_ino) return fail(ERROR_SHARING_VIOLATION);
    if (S_ISDIR(existing.st_mode) || !(existing.st_mode & S_IWUSR)) return fail(ERROR_ACCESS_DENIED);
    if (!open_handles_allow_delete(existing.st_dev, existing.st_ino)) return fail(ERROR_SHARING_VIOLATION);
  }
  return copy_file_contents(source.unix, st, target.unix);
}

BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  ResolvedPath source, target;
  struct stat lst;
  if (!resolve_existing(lpExistingFileName, source, lst)) return FALSE;
  if (!lpNewFileName) return fail(ERROR_INVALID_PARAMETER);  // deletion at reboot is not offered
  DWORD error = 0;
  if (!resolve_path(lpNewFileName, target, error)) return fail(error);
  if (!target.parent_exists) return fail(ERROR_PATH_NOT_FOUND);
  // The source's open handles must allow deletion before any target is examined.
  if (!open_handles_allow_delete(lst.st_dev, lst.st_ino)) return fail(ERROR_SHARING_VIOLATION);

  std::string destination = target.unix;
  struct stat existing;
  // lstat is used, so a link standing at the target name is judged as the link itself.
  if (target.exists && lstat(target.unix.c_str(), &existing) == 0) {
    // The target resolved to the source's own entry, which means only the case differs. The last
    // component of target.windows as typed replaces the Unix name in the same folder: a Unix name
    // a.txt, given as A.TXT, becomes the destination A.TXT.
    if (existing.st_dev == lst.st_dev && existing.st_ino == lst.st_ino) {
      // The same entry under another case: rename to the name as given.
      size_t slash = target.unix.rfind('/');
      std::u16string given = target.windows.substr(target.windows.rfind(u'\\') + 1);
      destination = target.unix.substr(0, slash + 1) + utf16_to_utf8(given);
    } else {
      if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) return fail(ERROR_ALREADY_EXISTS);
      // A folder can neither replace nor be replaced, even with MOVEFILE_REPLACE_EXISTING.
      if (S_ISDIR(existing.st_mode) || S_ISDIR(lst.st_mode)) return fail(ERROR_ACCESS_DENIED);
      if (!S_ISLNK(existing.st_mode) && !(existing.st_mode & S_IWUSR)) return fail(ERROR_ACCESS_DENIED);
      if (!open_handles_allow_delete(existing.st_dev, existing.st_ino)) return fail(ERROR_SHARING_VIOLATION);
    }
  }
  // RENAME_NOREPLACE is used when not replacing, so a target that appears after the checks above
  // makes the rename fail with EEXIST instead of being overwritten. The case-only rename and a
  // replacing move pass no flag.
  if (renameat2(AT_FDCWD, source.unix.c_str(), AT_FDCWD, destination.c_str(),
                (dwFlags & MOVEFILE_REPLACE_EXISTING) || destination != target.unix ? 0 : RENAME_NOREPLACE) == 0) {
    // Write-through: the rename is on disk when the call returns.
    if (dwFlags & MOVEFILE_WRITE_THROUGH)
      if (int e = sync_folders_after_rename(source.unix, destination)) return fail(error_from_errno(e));
    return TRUE;
  }
  int e = errno;
  if (e == EEXIST) return fail(ERROR_ALREADY_EXISTS);
  // Only a regular file moves by copying across devices, and only when MOVEFILE_COPY_ALLOWED is
  // set; links, folders and moves without the flag report the mapped EXDEV error.
  if (e == EXDEV && (dwFlags & MOVEFILE_COPY_ALLOWED) && S_ISREG(lst.st_mode))
    return move_across_devices(source.unix, destination, target.exists);
  return fail(error_from_errno(e));
}

BOOL WINAPI CreateHardLinkA(LPCSTR lpFileName, LPCSTR lpExistingFileName, LPSECURITY_ATTRIBUTES) {
  ResolvedPath existing, link;
  struct stat lst;
  if (!resolve_existing(lpExistingFileName, existing, lst)) return FALSE;
  if (S_ISDIR(lst.st_mode)) return fail(ERROR_ACCESS_DENIED);
  DWORD error = 0;
  if (!lpFileName) return fail(ERROR_PATH_NOT_FOUND);
  if (!resolve_path(lpFileName, link, error)) return fail(error);
  if (!link.parent_exists) return fail(ERROR_PATH_NOT_FOUND);
  // An existing name is refused up front; if a name appears between this check and link(), link's
  // EEXIST goes through error_from_errno.
  if (link.exists) return fail(ERROR_ALREADY_EXISTS);
  // The new name shares the file: its data, its stored attributes and its times.
  if (::link(existing.unix.c_str(), link.unix.c_str()) != 0) return fail(error_from_errno(errno));
  return TRUE;
}

// MoveFileA allows a copy across devices but never replaces an existing target.
BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
  return MoveFileExA(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  ResolvedPath path;
  DWORD error = 0;
  if (!lpPathName) return fail(ERROR_PATH_NOT_FOUND);
  if (!resolve_path(lpPathName, path, error)) return fail(error);
  // The existence check comes before the parent check, so an existing name is always reported as
  // ERROR_ALREADY_EXISTS.
  if (path.exists) return fail(ERROR_ALREADY_EXISTS);
  if (!path.parent_exists) return fail(ERROR_PATH_NOT_FOUND);
  // The requested 0777 is reduced by the process umask, as mkdir does.
  if (mkdir(path.unix.c_str(), 0777) != 0) {
    int e = errno;
    // ENOENT means the parent vanished after the check, and it is reported as a missing path.
    return fail(e == ENOENT ? ERROR_PATH_NOT_FOUND : error_from_errno(e));
  }
  return TRUE;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName) {
  ResolvedPath path;
  struct stat lst;
  if (!resolve_existing(lpPathName, path, lst)) return FALSE;
  if (path.is_root) return fail(ERROR_ACCESS_DENIED);
  // A link to a folder is removed as a link, and the folder it points to is left alone. A link to
  // anything else, or a dangling link, gives ERROR_DIRECTORY.
  if (S_ISLNK(lst.st_mode)) {
    struct stat st;
    if (stat(path.unix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(ERROR_DIRECTORY);
    if (unlink(path.unix.c_str()) != 0) return fail(error_from_errno(errno));
    return TRUE;
  }
  if (!S_ISDIR(lst.st_mode)) return fail(ERROR_DIRECTORY);
  // A folder without owner write permission counts as read-only and is refused.
  if (!(lst.st_mode & S_IWUSR)) return fail(ERROR_ACCESS_DENIED);
  if (rmdir(path.unix.c_str()) != 0) {
    int e = errno;
    // rmdir may report a non-empty folder as EEXIST; that errno is turned into ERROR_DIR_NOT_EMPTY
    // here, and every other errno is mapped in the usual way.
    return fail(e == EEXIST ? ERROR_DIR_NOT_EMPTY : error_from_errno(e));
  }
  return TRUE;
}

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
  ResolvedPath path;
  struct stat lst;
  if (!resolve_existing(lpFileName, path, lst)) return INVALID_FILE_ATTRIBUTES;
  // The root is passed with an empty name; every other entry is passed with its resolved name.
  return attributes_of(path.unix, lst, path.is_root ? std::string_view() : std::string_view(path.name));
}

BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
  ResolvedPath path;
  struct stat lst;
  if (!resolve_existing(lpFileName, path, lst)) return FALSE;
  struct stat st = lst;
  // For a link, the target's mode and kind are used, because chmod and the folder test below act
  // on what the link points to.
  if (S_ISLNK(lst.st_mode) && stat(path.unix.c_str(), &st) != 0) return fail(error_from_errno(errno));
  mode_t mode = st.st_mode & 07777;
  // Setting READONLY clears all three write bits, and clearing it adds only the owner's write bit:
  // 0664 with READONLY becomes 0444, and 0444 without it becomes 0644.
  mode_t wanted = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~static_cast<mode_t>(0222))
                                                                : (mode | S_IWUSR);
  DWORD error = 0;
  // The attributes are stored before the mode changes, so a file being made read-only still has
  // its write permission while they are written.
  if (!store_attributes(path.unix, S_ISDIR(st.st_mode), dwFileAttributes, error)) return fail(error);
  // chmod runs only when the mode actually changes.
  if (wanted != mode && chmod(path.unix.c_str(), wanted) != 0) return fail(error_from_errno(errno));
  return TRUE;
}
