// Directory enumeration: the folder is read once, filtered by the Windows wildcard rules and
// sorted once into NTFS order (upper-cased UTF-16 names, ordinal; "." and ".." first). Walks of
// whole trees call this per folder, so the per-entry work avoids allocations and slow compares.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "codepage.h"
#include "errno_map.h"
#include "fileattr.h"
#include "handles.h"
#include "pathmap.h"
#include "utf8.h"
#include "wildcard.h"
#include "winbase.h"

namespace winapi {
namespace {

// Placed in dwReserved0 by fill for entries that are symbolic links.
constexpr DWORD kReparseTagSymlink = 0xA000000C;

// One entry, captured in full by FindFirstFileA; FindNextFileA only copies these fields, so
// changes to the folder after the first call are not seen.
struct FoundEntry {
  std::string key;     // upper-cased UTF-16 name, big-endian bytes: memcmp gives the ordinal order
  std::string name;    // ANSI name as reported
  int rank;            // 0 ".", 1 "..", 2 everything else
  DWORD attributes;
  FILETIME created, accessed, written;
  uint64_t size;
  bool symlink;
};

// The sorted entries of one search, plus the index of the entry the next FindNextFileA reports. It
// says it does not close through CloseHandle; FindClose removes its handle.
class FindObject : public KernelObject {
 public:
  bool closes_with_close_handle() const override { return false; }
  std::vector<FoundEntry> entries;
  size_t next = 0;
};

// Sorts by rank, then by key bytes, then by the ANSI name. The last step orders names that differ
// only in case: "A" and "a" share the key 00 41, and "A" comes first.
bool comes_before(const FoundEntry& a, const FoundEntry& b) {
  if (a.rank != b.rank) return a.rank < b.rank;
  if (int c = a.key.compare(b.key)) return c < 0;
  return a.name < b.name;
}

// Entries are sorted through their indices: moving the entries themselves costs more than the
// compares.
void sort_entries(std::vector<FoundEntry>& entries) {
  std::vector<uint32_t> order(entries.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return comes_before(entries[a], entries[b]); });
  std::vector<FoundEntry> sorted;
  sorted.reserve(entries.size());
  // Each entry is moved exactly once, in sorted order, into the new vector.
  for (uint32_t i : order) sorted.push_back(std::move(entries[i]));
  entries = std::move(sorted);
}

// Returns false only when the ANSI name is longer than MAX_PATH - 1 bytes; callers then leave the
// entry out.
bool make_entry(const std::string& unix_path, const struct stat& lst, std::string_view unix_name,
                std::u16string_view wide_name, int rank, FoundEntry& entry) {
  entry.name = utf16_to_ansi(wide_name);
  if (entry.name.size() > MAX_PATH - 1) return false;  // cannot be reported through the A structure
  // Two bytes per UTF-16 unit, high byte first, so comparing bytes orders by code unit: "ab"
  // becomes "AB" and then the bytes 00 41 00 42.
  entry.key.resize(wide_name.size() * 2);
  for (size_t i = 0; i < wide_name.size(); ++i) {
    char16_t c = upcase_char(wide_name[i]);
    entry.key[2 * i] = static_cast<char>(c >> 8);
    entry.key[2 * i + 1] = static_cast<char>(c & 0xFF);
  }
  entry.rank = rank;
  // Only ordinary entries pass their name; "." and ".." pass an empty one.
  entry.attributes = attributes_of(unix_path, lst, rank == 2 ? unix_name : std::string_view());
  // The creation time is the earlier of the change and modification times, comparing whole seconds
  // only.
  const struct timespec& created = lst.st_ctim.tv_sec < lst.st_mtim.tv_sec ? lst.st_ctim : lst.st_mtim;
  entry.created = filetime_from_timespec(created);
  entry.accessed = filetime_from_timespec(lst.st_atim);
  entry.written = filetime_from_timespec(lst.st_mtim);
  // Only regular files report a size; folders and links report 0.
  entry.size = S_ISREG(lst.st_mode) ? static_cast<uint64_t>(lst.st_size) : 0;
  entry.symlink = S_ISLNK(lst.st_mode);
  return true;
}

void fill(const FoundEntry& entry, WIN32_FIND_DATAA& data) {
  // The zeroing also ends cFileName with a NUL, because make_entry keeps names within MAX_PATH - 1
  // bytes.
  std::memset(&data, 0, sizeof(data));
  data.dwFileAttributes = entry.attributes;
  data.ftCreationTime = entry.created;
  data.ftLastAccessTime = entry.accessed;
  data.ftLastWriteTime = entry.written;
  // The 64-bit size is split into two halves: 5 GiB (0x140000000) gives a high part of 1 and a low
  // part of 0x40000000.
  data.nFileSizeHigh = static_cast<DWORD>(entry.size >> 32);
  data.nFileSizeLow = static_cast<DWORD>(entry.size & 0xFFFFFFFFu);
  data.dwReserved0 = entry.symlink ? kReparseTagSymlink : 0;
  std::memcpy(data.cFileName, entry.name.data(), entry.name.size());
}

// A slash is added only when one is missing: "/a" and "b" give "/a/b", "/" and "b" give "/b", and
// join(dir, "") gives the folder with a trailing slash.
std::string join(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

HANDLE failed(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

bool has_wildcards(std::u16string_view s) { return s.find_first_of(u"*?") != std::u16string_view::npos; }

}  // namespace
}  // namespace winapi

using namespace winapi;

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
  if (!lpFileName || !lpFindFileData) return failed(ERROR_INVALID_PARAMETER);
  std::u16string input = ansi_to_utf16(lpFileName);
  if (input.empty()) return failed(ERROR_PATH_NOT_FOUND);
  // The limit counts UTF-16 units after the conversion from ANSI.
  if (input.size() > MAX_PATH - 1) return failed(ERROR_FILENAME_EXCED_RANGE);

  // The split is at the last separator of either kind. Without one, a drive prefix is the folder
  // ("C:*.txt" gives "C:" and "*.txt"); otherwise the folder is ".".
  size_t sep = input.find_last_of(u"\\/");
  std::u16string folder, pattern;
  if (sep != std::u16string::npos) {
    folder = input.substr(0, sep + 1);
    pattern = input.substr(sep + 1);
  } else if (input.size() >= 2 && input[1] == u':') {
    folder = input.substr(0, 2);
    pattern = input.substr(2);
  } else {
    folder.assign(1, u'.');
    pattern = input;
  }
  // A trailing separator, as in "C:\dir\", leaves an empty pattern.
  if (pattern.empty()) return failed(ERROR_FILE_NOT_FOUND);
  for (char16_t c : pattern)
    if (c < 0x20 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u':') return failed(ERROR_INVALID_NAME);

  auto find = std::make_shared<FindObject>();
  DWORD error = 0;
  // A name without wildcards looks up that one entry directly; "." and ".." still go through the
  // folder listing so that they get their ranks.
  if (!has_wildcards(pattern) && pattern != u"." && pattern != u"..") {
    // A plain name: that one entry, if it exists.
    ResolvedPath path;
    if (!resolve_path_w(input, path, error)) return failed(error);
    struct stat lst;
    // The root has no entry of its own to report.
    if (!path.exists || path.is_root || lstat(path.unix.c_str(), &lst) != 0)
      return failed(path.parent_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    FoundEntry entry;
    if (!make_entry(path.unix, lst, path.name, utf8_to_utf16(path.name), 2, entry)) return failed(ERROR_FILE_NOT_FOUND);
    find->entries.push_back(std::move(entry));
  } else {
    ResolvedPath dir;
    if (!resolve_path_w(folder, dir, error)) return failed(error);
    if (!dir.exists) return failed(ERROR_PATH_NOT_FOUND);
    DIR* d = opendir(dir.unix.c_str());
    // errno is read before any other call can change it.
    if (!d) return failed(errno == ENOTDIR ? ERROR_DIRECTORY : error_from_errno(errno));
    WildcardPattern matcher(pattern);
    int dfd = dirfd(d);
    struct stat lst;
    // unix_path is reused: for each entry it is cut back to the folder and the name is appended,
    // so no new path string is built per entry.
    std::string unix_path = join(dir.unix, "");  // the folder with its slash; each name goes after it
    const size_t folder_length = unix_path.size();
    std::u16string wide;
    while (dirent* e = readdir(d)) {
      const char* name = e->d_name;
      // The listing's own "." and ".." are skipped; they are added below with ranks 0 and 1 so
      // that they sort first.
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      utf8_decode(name, wide, false);
      if (!matcher.matches(wide)) continue;
      // fstatat works relative to the open folder and does not follow links.
      if (fstatat(dfd, name, &lst, AT_SYMLINK_NOFOLLOW) != 0) continue;  // vanished meanwhile
      unix_path.resize(folder_length);
      unix_path += name;
      FoundEntry entry;
      if (make_entry(unix_path, lst, name, wide, 2, entry)) find->entries.push_back(std::move(entry));
    }
    closedir(d);
    // The root gets no "." and ".." entries.
    if (!dir.is_root) {
      const char16_t* dots[] = {u".", u".."};
      for (int rank = 0; rank < 2; ++rank) {
        std::string dot_path = rank == 0 ? dir.unix : join(dir.unix, "..");
        FoundEntry entry;
        if (matcher.matches(dots[rank]) && lstat(dot_path.c_str(), &lst) == 0 &&
            make_entry(dot_path, lst, {}, dots[rank], rank, entry))
          find->entries.push_back(std::move(entry));
      }
    }
    sort_entries(find->entries);
    // When nothing matches, the search object is dropped without ever getting a handle.
    if (find->entries.empty()) return failed(ERROR_FILE_NOT_FOUND);
  }
  // The first entry is returned by this call, so FindNextFileA starts at index 1.
  fill(find->entries[0], *lpFindFileData);
  find->next = 1;
  HANDLE handle = insert_handle(std::move(find));
  SetLastError(ERROR_SUCCESS);
  return handle;
}

BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
  auto find = lookup_handle_as<FindObject>(hFindFile);
  if (!find) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Once the entries run out, every further call fails with ERROR_NO_MORE_FILES.
  if (find->next >= find->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  fill(find->entries[find->next++], *lpFindFileData);
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
  // The lookup by type refuses a handle that belongs to some other kind of object before anything
  // is removed.
  if (!lookup_handle_as<FindObject>(hFindFile)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  remove_handle(hFindFile);
  return TRUE;
}
