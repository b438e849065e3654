// File handles: CreateFileA with share modes between the handles of this process, and I/O.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <list>
#include <mutex>

#include "durable.h"
#include "errno_map.h"
#include "fileapi.h"
#include "fileattr.h"
#include "handles.h"
#include "lqrfile.h"
#include "openfiles.h"
#include "pathmap.h"
#include "winbase.h"

namespace winapi {
namespace {

// These internal access bits are coarser than Windows access masks. Any write access also grants
// kWriteAttributes.
constexpr DWORD kRead = 1, kWrite = 2, kDelete = 4, kWriteAttributes = 8;

// One record per open handle that asked for read, write or delete. Records are keyed by device and
// inode, so different paths to the same file still meet. access holds only the kRead, kWrite and
// kDelete bits.
struct OpenEntry {
  dev_t device;
  ino_t inode;
  DWORD access;
  DWORD share;
};

// open_lock guards open_files. A list is used because each FileObject keeps an iterator to its own
// record, and list iterators stay valid while other records are erased.
std::mutex open_lock;
std::list<OpenEntry> open_files;

// For example, GENERIC_WRITE yields kWrite|kWriteAttributes. FILE_WRITE_ATTRIBUTES alone yields
// only kWriteAttributes, which takes no part in share checks.
DWORD access_bits(DWORD desired) {
  DWORD bits = 0;
  if (desired & (GENERIC_READ | GENERIC_EXECUTE | GENERIC_ALL | FILE_READ_DATA)) bits |= kRead;
  if (desired & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) bits |= kWrite | kWriteAttributes;
  if (desired & (GENERIC_ALL | DELETE)) bits |= kDelete;
  if (desired & FILE_WRITE_ATTRIBUTES) bits |= kWriteAttributes;
  return bits;
}

// The test runs both ways. The new access must be allowed by the existing handle's share mode, and
// the existing access must be allowed by the new share mode. For example, an open reader that
// shares only FILE_SHARE_READ blocks a new writer through the second test.
bool conflicts(const OpenEntry& open, DWORD access, DWORD share) {
  if ((access & kRead) && !(open.share & FILE_SHARE_READ)) return true;
  if ((access & kWrite) && !(open.share & FILE_SHARE_WRITE)) return true;
  if ((access & kDelete) && !(open.share & FILE_SHARE_DELETE)) return true;
  if ((open.access & kRead) && !(share & FILE_SHARE_READ)) return true;
  if ((open.access & kWrite) && !(share & FILE_SHARE_WRITE)) return true;
  if ((open.access & kDelete) && !(share & FILE_SHARE_DELETE)) return true;
  return false;
}

// Owns the descriptor. The destructor first removes the sharing record under the lock, then
// unlinks the file if delete_on_close is set, and finally closes the descriptor.
class FileObject : public KernelObject {
 public:
  FileObject(int fd, DWORD access, std::string unix_path) : fd(fd), access(access), path(std::move(unix_path)) {}
  ~FileObject() override {
    if (registered) {
      std::lock_guard<std::mutex> lock(open_lock);
      open_files.erase(entry);
    }
    if (delete_on_close) unlink(path.c_str());
    close(fd);
  }

  int fd;
  DWORD access;
  std::string path;
  // entry is meaningful only while registered is true.
  bool registered = false;
  bool delete_on_close = false;
  bool directory = false;
  std::list<OpenEntry>::iterator entry;
};

// Sets ERROR_INVALID_HANDLE for any handle that is not a file, so callers can simply return.
std::shared_ptr<FileObject> file_of(HANDLE handle) {
  auto file = lookup_handle_as<FileObject>(handle);
  if (!file) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The absolute target is computed here rather than by lseek, so a negative result fails with
// ERROR_NEGATIVE_SEEK before the position moves. For example, FILE_END with a size of 100 and a
// distance of -150 gives -50, which is refused.
bool seek(FileObject& file, int64_t distance, DWORD method, int64_t& result) {
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
  if (whence < 0) return fail(ERROR_INVALID_PARAMETER);
  off_t base = 0;
  if (whence == SEEK_CUR) base = lseek(file.fd, 0, SEEK_CUR);
  if (whence == SEEK_END) {
    struct stat st;
    if (fstat(file.fd, &st) != 0) return fail(error_from_errno(errno));
    base = st.st_size;
  }
  // Only the SEEK_CUR lookup can leave base negative, and it sets errno when it does.
  if (base < 0) return fail(error_from_errno(errno));
  int64_t target = static_cast<int64_t>(base) + distance;
  if (target < 0) return fail(ERROR_NEGATIVE_SEEK);
  if (lseek(file.fd, static_cast<off_t>(target), SEEK_SET) < 0) return fail(error_from_errno(errno));
  result = target;
  return true;
}

}  // namespace

// Returns false if any open handle on that inode lacks FILE_SHARE_DELETE. Handles that asked only
// for attributes are never in the list, so they never block a delete.
bool open_handles_allow_delete(dev_t device, ino_t inode) {
  std::lock_guard<std::mutex> lock(open_lock);
  for (const OpenEntry& open : open_files)
    if (open.device == device && open.inode == inode && !(open.share & FILE_SHARE_DELETE)) return false;
  return true;
}

}  // namespace winapi

using namespace winapi;

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  auto failed = [](DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  };
  if (!lpFileName) return failed(ERROR_PATH_NOT_FOUND);
  // The dispositions CREATE_NEW through TRUNCATE_EXISTING form a contiguous range, so one
  // comparison rejects anything else.
  if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING)
    return failed(ERROR_INVALID_PARAMETER);
  DWORD access = access_bits(dwDesiredAccess);
  if (dwCreationDisposition == TRUNCATE_EXISTING && !(access & kWrite)) return failed(ERROR_INVALID_PARAMETER);

  ResolvedPath resolved;
  DWORD error = 0;
  if (!resolve_path(lpFileName, resolved, error)) return failed(error);
  if (!resolved.exists && !resolved.parent_exists) return failed(ERROR_PATH_NOT_FOUND);

  struct stat st;
  // st is valid only when existed is true, and existed also requires stat to succeed.
  bool existed = resolved.exists && stat(resolved.unix.c_str(), &st) == 0;
  bool directory = existed && S_ISDIR(st.st_mode);
  // A directory opens only with FILE_FLAG_BACKUP_SEMANTICS and a disposition that neither creates
  // nor truncates. CREATE_NEW reports that the file exists; the other refusals report access
  // denied.
  if (directory) {
    if (!(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || dwCreationDisposition == CREATE_NEW ||
        dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING)
      return failed(dwCreationDisposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
  }
  if (dwCreationDisposition == CREATE_NEW && resolved.exists) return failed(ERROR_FILE_EXISTS);
  if ((dwCreationDisposition == OPEN_EXISTING || dwCreationDisposition == TRUNCATE_EXISTING) && !existed)
    return failed(resolved.parent_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);

  bool truncate = existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING);
  if (existed && !directory) {
    // A missing owner write bit is the read-only state, so writing or truncating is refused.
    if (!(st.st_mode & S_IWUSR) && ((access & kWrite) || truncate)) return failed(ERROR_ACCESS_DENIED);
    if (dwCreationDisposition == CREATE_ALWAYS) {
      // Overwriting a hidden or system file needs those attributes asked for again.
      struct stat lst;
      // The empty name keeps a leading dot from counting as hidden, so only stored bits are
      // compared. For example, a stored HIDDEN bit with FILE_ATTRIBUTE_NORMAL requested is
      // refused.
      DWORD current = lstat(resolved.unix.c_str(), &lst) == 0 ? attributes_of(resolved.unix, lst, {}) : 0;
      DWORD needed = current & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
      if ((dwFlagsAndAttributes & needed) != needed) return failed(ERROR_ACCESS_DENIED);
    }
  }

  int flags = O_CLOEXEC;
  if (directory) {
    flags |= O_RDONLY | O_DIRECTORY;
  } else {
    // Neither read nor write, as with an attributes-only open, still opens the file read-only.
    flags |= (access & kRead) && (access & kWrite) ? O_RDWR : (access & kWrite) ? O_WRONLY : O_RDONLY;
    // With O_EXCL, a file that appears after the check fails with EEXIST and is reported as
    // ERROR_FILE_EXISTS.
    if (!existed) flags |= O_CREAT | O_EXCL;
  }
  int fd = open(resolved.unix.c_str(), flags, 0666);
  if (fd < 0) {
    int e = errno;
    if (e == EEXIST) return failed(ERROR_FILE_EXISTS);
    return failed(e == ENOENT ? (resolved.parent_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND)
                              : error_from_errno(e));
  }
  // From here on, every early return destroys file, which closes fd.
  auto file = std::make_shared<FileObject>(fd, access, resolved.unix);
  file->directory = directory;
  struct stat opened;
  // fstat on the descriptor identifies the inode that was actually opened, whatever the path now
  // names.
  if (fstat(fd, &opened) != 0) return failed(error_from_errno(errno));
  DWORD share_bits = access & (kRead | kWrite | kDelete);
  // The check and the insert happen under one lock, so two conflicting opens cannot both pass. A
  // handle with no read, write or delete access is neither checked nor recorded.
  if (share_bits) {
    std::lock_guard<std::mutex> lock(open_lock);
    for (const OpenEntry& open : open_files)
      if (open.device == opened.st_dev && open.inode == opened.st_ino && conflicts(open, share_bits, dwShareMode)) {
        file->path.clear();
        return failed(ERROR_SHARING_VIOLATION);
      }
    file->entry = open_files.insert(open_files.end(), OpenEntry{opened.st_dev, opened.st_ino, share_bits, dwShareMode});
    file->registered = true;
  }

  if (truncate) {
    // Truncation comes after the share check, so a refused open leaves the contents alone. If the
    // descriptor is not writable, for example CREATE_ALWAYS with GENERIC_READ, the file is
    // truncated by path instead.
    int rc = (flags & (O_WRONLY | O_RDWR)) ? ftruncate(fd, 0) : ::truncate(resolved.unix.c_str(), 0);
    if (rc != 0) return failed(error_from_errno(errno));
  }
  if (!existed || dwCreationDisposition == CREATE_ALWAYS) {
    // Only the low 16 bits are kept as attributes, with DIRECTORY and NORMAL removed.
    DWORD attributes = dwFlagsAndAttributes & 0xFFFF & ~static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NORMAL);
    // READONLY is expressed by clearing all write bits from the mode.
    if (attributes & FILE_ATTRIBUTE_READONLY) fchmod(fd, opened.st_mode & ~static_cast<mode_t>(0222));
    // New and overwritten files always carry the archive bit; file systems without extended
    // attributes keep only what the mode bits can say.
    // A file this call created has no stored bits yet: plain archive needs nothing written.
    DWORD ignored = 0;
    // Existing files always have their stored bits rewritten, which replaces old ones. A new file
    // whose masked bits are just the archive bit gets nothing written. Failures here are ignored.
    if (existed || ((attributes | FILE_ATTRIBUTE_ARCHIVE) & kStoredAttributeMask) != FILE_ATTRIBUTE_ARCHIVE)
      store_attributes(resolved.unix, false, attributes | FILE_ATTRIBUTE_ARCHIVE, ignored);
  }
  // This is set only after every failure path, so a failed open never deletes the file.
  file->delete_on_close = (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  HANDLE handle = insert_handle(std::move(file));
  // Success reports ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS found an existing file.
  bool existed_case = existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
  SetLastError(existed_case ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
  // The count starts at zero. Only an error in the middle of the loop reports a nonzero partial
  // count.
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  auto file = file_of(hFile);
  if (!file) return FALSE;
  if (file->directory) return fail(ERROR_INVALID_FUNCTION);
  if (!(file->access & kRead)) return fail(ERROR_ACCESS_DENIED);
  if (!lpBuffer && nNumberOfBytesToRead) return fail(ERROR_NOACCESS);
  auto* out = static_cast<char*>(lpBuffer);
  DWORD done = 0;
  // Reads until the requested count is met or end of file is reached. A short count at end of file
  // still returns TRUE.
  while (done < nNumberOfBytesToRead) {
    ssize_t n = read(file->fd, out + done, nNumberOfBytesToRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
      return fail(error_from_errno(errno));
    }
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                      LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  auto file = file_of(hFile);
  if (!file) return FALSE;
  if (file->directory) return fail(ERROR_INVALID_FUNCTION);
  if (!(file->access & kWrite)) return fail(ERROR_ACCESS_DENIED);
  if (!lpBuffer && nNumberOfBytesToWrite) return fail(ERROR_NOACCESS);
  const auto* in = static_cast<const char*>(lpBuffer);
  DWORD done = 0;
  while (done < nNumberOfBytesToWrite) {
    ssize_t n = write(file->fd, in + done, nNumberOfBytesToWrite - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
      // A write that returns zero bytes is reported as a full disk, and the bytes already written
      // are returned through the count.
      return fail(n == 0 ? ERROR_DISK_FULL : error_from_errno(errno));
    }
    done += static_cast<DWORD>(n);
  }
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
  return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  auto file = file_of(hFile);
  if (!file) return INVALID_SET_FILE_POINTER;
  // With a high part, the two halves form one 64-bit distance; for example, high 1 and low 0x10
  // give 0x100000010. Without one, the low part is sign-extended, so 0xFFFFFFFF moves back by one.
  int64_t distance = lpDistanceToMoveHigh
                         ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<DWORD>(*lpDistanceToMoveHigh)) << 32) |
                                                static_cast<DWORD>(lDistanceToMove))
                         : static_cast<int64_t>(lDistanceToMove);
  if (!lpDistanceToMoveHigh) {
    // Without a high part the result has to fit in 32 bits.
    off_t saved = lseek(file->fd, 0, SEEK_CUR);
    int64_t result = 0;
    if (!seek(*file, distance, dwMoveMethod, result)) return INVALID_SET_FILE_POINTER;
    // 0xFFFFFFFF is INVALID_SET_FILE_POINTER, so 0xFFFFFFFE is the largest result allowed, and the
    // saved position is restored when the result is larger.
    if (result > 0xFFFFFFFELL) {
      lseek(file->fd, saved, SEEK_SET);
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
    }
    // Clearing the error lets a caller tell a real low part of 0xFFFFFFFF from a failure.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(result);
  }
  int64_t result = 0;
  if (!seek(*file, distance, dwMoveMethod, result)) return INVALID_SET_FILE_POINTER;
  *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<uint64_t>(result) >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(static_cast<uint64_t>(result) & 0xFFFFFFFFu);
}

BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                             DWORD dwMoveMethod) {
  auto file = file_of(hFile);
  if (!file) return FALSE;
  int64_t result = 0;
  if (!seek(*file, liDistanceToMove.QuadPart, dwMoveMethod, result)) return FALSE;
  if (lpNewFilePointer) lpNewFilePointer->QuadPart = result;
  return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  auto file = file_of(hFile);
  if (!file) return INVALID_FILE_SIZE;
  struct stat st;
  if (fstat(file->fd, &st) != 0) {
    SetLastError(error_from_errno(errno));
    return INVALID_FILE_SIZE;
  }
  // Directories always report a size of zero.
  uint64_t size = file->directory ? 0 : static_cast<uint64_t>(st.st_size);
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  // A size whose low part looks like the failure value is told apart by the error code.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  auto file = file_of(hFile);
  if (!file) return FALSE;
  if (!lpFileSize) return fail(ERROR_INVALID_PARAMETER);
  struct stat st;
  if (fstat(file->fd, &st) != 0) return fail(error_from_errno(errno));
  lpFileSize->QuadPart = file->directory ? 0 : static_cast<LONGLONG>(st.st_size);
  return TRUE;
}

BOOL WINAPI SetEndOfFile(HANDLE hFile) {
  auto file = file_of(hFile);
  if (!file) return FALSE;
  if (!(file->access & kWrite) || file->directory) return fail(ERROR_ACCESS_DENIED);
  // The file is cut or extended to end at the current position.
  off_t position = lseek(file->fd, 0, SEEK_CUR);
  if (position < 0 || ftruncate(file->fd, position) != 0) return fail(error_from_errno(errno));
  return TRUE;
}

BOOL WINAPI lqr_StartWriteBack(HANDLE hFile) {
  auto file = file_of(hFile);
  if (!file) return FALSE;
  if (!(file->access & kWrite) || file->directory) return fail(ERROR_ACCESS_DENIED);
  if (int e = start_writeback(file->fd)) return fail(error_from_errno(e));
  return TRUE;
}

// syncfs flushes the whole file system that holds the file, and no write access is needed.
BOOL WINAPI lqr_FlushVolume(HANDLE hFile) {
  auto file = file_of(hFile);
  if (!file) return FALSE;
  if (int e = sync_file_system(file->fd)) return fail(error_from_errno(e));
  return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
  auto file = file_of(hFile);
  if (!file) return FALSE;
  if (!(file->access & kWrite)) return fail(ERROR_ACCESS_DENIED);
  if (fsync(file->fd) != 0) return fail(error_from_errno(errno));
  return TRUE;
}

BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                        LPFILETIME lpLastWriteTime) {
  auto file = file_of(hFile);
  if (!file) return FALSE;
  struct stat st;
  if (fstat(file->fd, &st) != 0) return fail(error_from_errno(errno));
  // POSIX keeps no creation time; the earlier of change and modification time stands in.
  const struct timespec& created = (st.st_ctim.tv_sec < st.st_mtim.tv_sec) ? st.st_ctim : st.st_mtim;
  if (lpCreationTime) *lpCreationTime = filetime_from_timespec(created);
  if (lpLastAccessTime) *lpLastAccessTime = filetime_from_timespec(st.st_atim);
  if (lpLastWriteTime) *lpLastWriteTime = filetime_from_timespec(st.st_mtim);
  return TRUE;
}

BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                        const FILETIME* lpLastWriteTime) {
  auto file = file_of(hFile);
  if (!file) return FALSE;
  // Any write access grants kWriteAttributes, as access_bits shows.
  if (!(file->access & kWriteAttributes)) return fail(ERROR_ACCESS_DENIED);
  // Null, zero and all-ones leave a time as it is.
  auto convert = [](const FILETIME* ft) {
    struct timespec ts = {0, UTIME_OMIT};
    if (ft && !(ft->dwLowDateTime == 0 && ft->dwHighDateTime == 0) &&
        !(ft->dwLowDateTime == 0xFFFFFFFFu && ft->dwHighDateTime == 0xFFFFFFFFu))
      ts = timespec_from_filetime(*ft);
    return ts;
  };
  // futimens takes the access time first and the modification time second.
  struct timespec times[2] = {convert(lpLastAccessTime), convert(lpLastWriteTime)};
  if (futimens(file->fd, times) != 0) return fail(error_from_errno(errno));
  return TRUE;
}

BOOL WINAPI GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation) {
  auto file = file_of(hFile);
  if (!file) return FALSE;
  if (!lpFileInformation) return fail(ERROR_INVALID_PARAMETER);
  struct stat st;
  if (fstat(file->fd, &st) != 0) return fail(error_from_errno(errno));
  BY_HANDLE_FILE_INFORMATION& info = *lpFileInformation;
  info = {};
  std::string_view name = file->path;
  // The name is the last path component, so dot files are reported hidden. With no slash, npos + 1
  // wraps to 0 and the whole path is used.
  info.dwFileAttributes = attributes_of(file->path, st, name.substr(name.rfind('/') + 1));
  GetFileTime(hFile, &info.ftCreationTime, &info.ftLastAccessTime, &info.ftLastWriteTime);
  // The device number stands in for the volume's serial number, the inode for the file index.
  info.dwVolumeSerialNumber = static_cast<DWORD>(st.st_dev);
  uint64_t size = file->directory ? 0 : static_cast<uint64_t>(st.st_size);
  info.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  info.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
  info.nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
  info.nFileIndexHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_ino) >> 32);
  info.nFileIndexLow = static_cast<DWORD>(static_cast<uint64_t>(st.st_ino) & 0xFFFFFFFFu);
  return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE hObject) {
  auto object = lookup_handle(hObject);
  // Only objects that report closes_with_close_handle can be closed here. remove_handle drops the
  // table's reference, and a FileObject's destructor runs once the last reference goes.
  if (!object || !object->closes_with_close_handle()) return fail(ERROR_INVALID_HANDLE);
  remove_handle(hObject);
  return TRUE;
}
