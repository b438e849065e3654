// The shell link object (CLSID_ShellLink): IShellLinkA and IShellLinkW over one set of
// contents held in UTF-16, and IPersistFile to load and save them as a ".lnk" file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <vector>

#include "codepage.h"
#include "com.h"
#include "durable.h"
#include "errno_map.h"
#include "fileattr.h"
#include "pathmap.h"
#include "shelllink_format.h"
#include "shelllink_search.h"
#include "shobjidl.h"

namespace winapi {
namespace {

// Links are a few hundred bytes; anything far larger is not one.
constexpr size_t kMaxLinkFileSize = 1 << 20;
// A string's length field in the file is 16 bits.
constexpr size_t kMaxText = 0xFFFF;
// How long Resolve looks for a moved target when the caller gives no time.
constexpr DWORD kDefaultResolveTimeoutMs = 3000;

// One ShellLink object answers all three interfaces from a single ShellLinkData, so text set
// through the ANSI methods reads back through the wide ones and the reverse; the only conversion
// happens in text_in on the way in and copy_out on the way out. Every setter marks the object
// dirty, and SetPath or SetIDList first clear all target fields, then refill path, ID list and the
// target's file facts. Load swaps in a freshly parsed ShellLinkData and records the file's Windows
// path; Save serializes data_ through replace_file, and Resolve uses that recorded path both as a
// search root and to save again.
HRESULT hresult_from_error(DWORD error) { return HRESULT_FROM_WIN32(error); }

// Copies text into a caller's buffer of cch characters, cut at a character boundary of the
// ANSI code page and always terminated.
void copy_out(std::u16string_view text, LPSTR buffer, int cch) {
  std::string bytes = utf16_to_ansi(text);
  // Callers have already checked cch > 0 through buffer_ok, so room is at least 0 and one slot
  // always stays free for the terminator.
  size_t room = static_cast<size_t>(cch) - 1;
  if (bytes.size() > room) {
    unsigned cp = ansi_code_page();
    size_t end = 0;
    // Walks whole characters so a double-byte pair is never split: with room 3 and a lead byte at
    // index 2, the step of 2 would reach 4, so the cut falls at 2.
    while (end < room) {
      size_t step = is_lead_byte(cp, static_cast<unsigned char>(bytes[end])) ? 2 : 1;
      if (end + step > room) break;
      end += step;
    }
    bytes.resize(end);
  }
  // After the cut the string fits in cch - 1 bytes, so the terminator always lands inside the
  // buffer.
  std::memcpy(buffer, bytes.data(), bytes.size());
  buffer[bytes.size()] = '\0';
}
void copy_out(std::u16string_view text, LPWSTR buffer, int cch) {
  // Counts UTF-16 units; a high surrogate left last by the cut is dropped with its pair, so a cch
  // of 3 over "a" plus a pair copies only "a".
  size_t n = std::min(text.size(), static_cast<size_t>(cch) - 1);
  if (n < text.size() && n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;  // not half a pair
  std::memcpy(buffer, text.data(), n * sizeof(char16_t));
  buffer[n] = 0;
}

// A null pointer reads as empty text, which the setters store as no text at all.
std::u16string text_in(LPCSTR text) { return text ? ansi_to_utf16(text) : std::u16string(); }
std::u16string text_in(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

template <class Char>
bool buffer_ok(Char* buffer, int cch) {
  return buffer && cch > 0;
}

// Keeps what follows the last backslash or colon, so "C:\dir\f.txt" gives "f.txt", "C:f.txt" gives
// "f.txt", and a bare name is kept whole.
std::u16string file_name_part(std::u16string_view path) {
  size_t slash = path.find_last_of(u"\\:");
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// Fills the caller's find data from the facts the link stored, not from the disk; only the low 32
// bits of the size are given, and the name is the last part of the path returned.
template <class FindData>
void fill_find_data(const ShellLinkData& data, std::u16string_view path, FindData* fd) {
  std::memset(fd, 0, sizeof(*fd));
  fd->dwFileAttributes = data.file_attributes;
  fd->ftCreationTime = data.creation_time;
  fd->ftLastAccessTime = data.access_time;
  fd->ftLastWriteTime = data.write_time;
  fd->nFileSizeLow = data.file_size;
  copy_out(file_name_part(path), fd->cFileName, MAX_PATH);
}

class ShellLink final : public IShellLinkA, public IShellLinkW, public IPersistFile {
 public:
  // ---- IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IShellLinkA) {
      *ppv = static_cast<IShellLinkA*>(this);
    } else if (riid == IID_IShellLinkW) {
      *ppv = static_cast<IShellLinkW*>(this);
    } else if (riid == IID_IPersistFile || riid == IID_IPersist) {
      *ppv = static_cast<IPersistFile*>(this);
    } else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  // The count is atomic so AddRef and Release may run on several threads; the object deletes
  // itself when Release brings it to zero.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // ---- IShellLinkA
  HRESULT STDMETHODCALLTYPE GetPath(LPSTR buffer, int cch, WIN32_FIND_DATAA* fd, DWORD flags) override {
    return get_path(buffer, cch, fd, flags);
  }
  HRESULT STDMETHODCALLTYPE GetIDList(PIDLIST_ABSOLUTE* ppidl) override { return get_id_list(ppidl); }
  HRESULT STDMETHODCALLTYPE SetIDList(PCIDLIST_ABSOLUTE pidl) override { return set_id_list(pidl); }
  HRESULT STDMETHODCALLTYPE GetDescription(LPSTR buffer, int cch) override { return get(data_.name, buffer, cch); }
  HRESULT STDMETHODCALLTYPE SetDescription(LPCSTR text) override { return set(data_.name, text_in(text)); }
  HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPSTR buffer, int cch) override {
    return get(data_.working_dir, buffer, cch);
  }
  HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCSTR text) override {
    return set(data_.working_dir, text_in(text));
  }
  HRESULT STDMETHODCALLTYPE GetArguments(LPSTR buffer, int cch) override { return get(data_.arguments, buffer, cch); }
  HRESULT STDMETHODCALLTYPE SetArguments(LPCSTR text) override { return set(data_.arguments, text_in(text)); }
  HRESULT STDMETHODCALLTYPE GetHotkey(WORD* hotkey) override {
    if (!hotkey) return E_POINTER;
    *hotkey = data_.hotkey;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetHotkey(WORD hotkey) override {
    data_.hotkey = hotkey;
    dirty_ = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetShowCmd(int* show) override {
    if (!show) return E_POINTER;
    *show = data_.show_command;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetShowCmd(int show) override {
    data_.show_command = show;
    dirty_ = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIconLocation(LPSTR buffer, int cch, int* index) override {
    return get_icon(buffer, cch, index);
  }
  HRESULT STDMETHODCALLTYPE SetIconLocation(LPCSTR path, int index) override { return set_icon(text_in(path), index); }
  // The flags argument is ignored; the relative path is stored exactly as given.
  HRESULT STDMETHODCALLTYPE SetRelativePath(LPCSTR path, DWORD) override {
    return set(data_.relative_path, text_in(path));
  }
  HRESULT STDMETHODCALLTYPE Resolve(HWND, DWORD flags) override { return resolve(flags); }
  HRESULT STDMETHODCALLTYPE SetPath(LPCSTR path) override { return set_path(text_in(path)); }

  // ---- IShellLinkW
  HRESULT STDMETHODCALLTYPE GetPath(LPWSTR buffer, int cch, WIN32_FIND_DATAW* fd, DWORD flags) override {
    return get_path(buffer, cch, fd, flags);
  }
  HRESULT STDMETHODCALLTYPE GetDescription(LPWSTR buffer, int cch) override { return get(data_.name, buffer, cch); }
  HRESULT STDMETHODCALLTYPE SetDescription(LPCWSTR text) override { return set(data_.name, text_in(text)); }
  HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPWSTR buffer, int cch) override {
    return get(data_.working_dir, buffer, cch);
  }
  HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCWSTR text) override {
    return set(data_.working_dir, text_in(text));
  }
  HRESULT STDMETHODCALLTYPE GetArguments(LPWSTR buffer, int cch) override {
    return get(data_.arguments, buffer, cch);
  }
  HRESULT STDMETHODCALLTYPE SetArguments(LPCWSTR text) override { return set(data_.arguments, text_in(text)); }
  HRESULT STDMETHODCALLTYPE GetIconLocation(LPWSTR buffer, int cch, int* index) override {
    return get_icon(buffer, cch, index);
  }
  HRESULT STDMETHODCALLTYPE SetIconLocation(LPCWSTR path, int index) override {
    return set_icon(text_in(path), index);
  }
  HRESULT STDMETHODCALLTYPE SetRelativePath(LPCWSTR path, DWORD) override {
    return set(data_.relative_path, text_in(path));
  }
  HRESULT STDMETHODCALLTYPE SetPath(LPCWSTR path) override { return set_path(text_in(path)); }

  // ---- IPersistFile
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_ShellLink;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE Load(LPCOLESTR name, DWORD mode) override;
  HRESULT STDMETHODCALLTYPE Save(LPCOLESTR name, BOOL remember) override;
  HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* name) override;

 private:
  // A field with no value reads as the empty string, still terminated in the buffer.
  template <class Char>
  HRESULT get(const std::optional<std::u16string>& field, Char* buffer, int cch) {
    if (!buffer_ok(buffer, cch)) return E_INVALIDARG;
    copy_out(field ? *field : std::u16string(), buffer, cch);
    return S_OK;
  }
  // An empty text is no text: the link then stores nothing for it.
  HRESULT set(std::optional<std::u16string>& field, std::u16string text) {
    if (text.size() > kMaxText) return E_INVALIDARG;
    if (text.empty()) {
      field.reset();
    } else {
      field = std::move(text);
    }
    dirty_ = true;
    return S_OK;
  }
  template <class Char>
  HRESULT get_icon(Char* buffer, int cch, int* index) {
    if (!buffer_ok(buffer, cch) || !index) return E_INVALIDARG;
    copy_out(data_.icon_location ? *data_.icon_location : std::u16string(), buffer, cch);
    *index = data_.icon_index;
    return S_OK;
  }
  // The index is stored only when the path was accepted; an empty path clears the location but the
  // new index is still kept.
  HRESULT set_icon(std::u16string path, int index) {
    HRESULT hr = set(data_.icon_location, std::move(path));
    if (SUCCEEDED(hr)) data_.icon_index = index;
    return hr;
  }
  template <class Char, class FindData>
  HRESULT get_path(Char* buffer, int cch, FindData* fd, DWORD flags) {
    if (!buffer_ok(buffer, cch)) return E_INVALIDARG;
    // SLGP_UNCPRIORITY makes link_target_path prefer the network share over the local path.
    std::u16string path = link_target_path(data_, flags & SLGP_UNCPRIORITY);
    copy_out(path, buffer, cch);
    if (fd) fill_find_data(data_, path, fd);
    // With no target the buffer still receives an empty string, and S_FALSE tells the caller the
    // link has no path.
    return path.empty() ? S_FALSE : S_OK;
  }
  HRESULT get_id_list(PIDLIST_ABSOLUTE* ppidl);
  HRESULT set_id_list(PCIDLIST_ABSOLUTE pidl);
  HRESULT set_path(const std::u16string& path);
  HRESULT resolve(DWORD flags);
  void forget_target();
  void take_target_facts(const std::u16string& windows_path, bool& is_directory);

  std::atomic<ULONG> refs_{0};
  ShellLinkData data_;
  std::u16string current_file_;
  bool dirty_ = false;
};

// Clears everything that describes the target, so the next save writes neither an ID list nor
// LinkInfo unless a setter refills them; the texts, hotkey, show command and icon stay as they
// are.
void ShellLink::forget_target() {
  data_.id_list.clear();
  data_.local_base_path.clear();
  data_.network_share.clear();
  data_.common_path_suffix.clear();
  data_.file_attributes = 0;
  data_.file_size = 0;
  data_.creation_time = data_.access_time = data_.write_time = FILETIME{};
}

// The header keeps the target's attributes, size and times when it exists.
void ShellLink::take_target_facts(const std::u16string& windows_path, bool& is_directory) {
  // Both callers run forget_target first, so when the path cannot be resolved or stat fails the
  // facts stay zero and is_directory stays false.
  ResolvedPath resolved;
  DWORD error = 0;
  struct stat st;
  is_directory = false;
  if (!resolve_path_w(windows_path, resolved, error) || !resolved.exists || stat(resolved.unix.c_str(), &st) != 0)
    return;
  is_directory = S_ISDIR(st.st_mode);
  data_.file_attributes = attributes_of(resolved.unix, st, resolved.name);
  // A folder is stored with size 0; a file keeps only the low 32 bits of its size.
  data_.file_size = is_directory ? 0 : static_cast<DWORD>(st.st_size);
  data_.creation_time = filetime_from_timespec(st.st_mtim);  // no birth time here: the change time's stand-in
  data_.access_time = filetime_from_timespec(st.st_atim);
  data_.write_time = filetime_from_timespec(st.st_mtim);
}

HRESULT ShellLink::set_path(const std::u16string& path) {
  // The old target is dropped before the new one is checked, so a path that fails to resolve below
  // still leaves the link with no target and marked dirty.
  dirty_ = true;
  forget_target();
  if (path.empty()) return S_OK;
  if (path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\') {
    // A network path: the share ("\\server\share") and what follows it.
    size_t server_end = path.find(u'\\', 2);
    // For "\\srv\sh\a", server_end is 5 and share_end is 8, giving the share "\\srv\sh" and the
    // suffix "a"; without a backslash after the server the whole path becomes the share.
    size_t share_end = server_end == std::u16string::npos ? server_end : path.find(u'\\', server_end + 1);
    data_.network_share = path.substr(0, share_end);
    if (share_end != std::u16string::npos) data_.common_path_suffix = path.substr(share_end + 1);
    // A network path keeps no ID list and no file facts.
    return S_OK;
  }
  std::u16string full;
  DWORD error = 0;
  // The path is made absolute first, so the base path and ID list always describe a full Windows
  // path.
  if (!full_windows_path_w(path, full, error)) return hresult_from_error(error);
  bool is_directory = false;
  take_target_facts(full, is_directory);
  data_.local_base_path = full;
  data_.id_list = id_list_for_path(full, is_directory, data_);
  return S_OK;
}

HRESULT ShellLink::get_id_list(PIDLIST_ABSOLUTE* ppidl) {
  if (!ppidl) return E_POINTER;
  *ppidl = nullptr;
  // S_FALSE with a null list when the link has no ID list, as after a network SetPath.
  if (data_.id_list.empty()) return S_FALSE;
  // The copy holds the stored bytes with their terminator, and the caller frees it with
  // CoTaskMemFree.
  void* copy = CoTaskMemAlloc(data_.id_list.size());
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy, data_.id_list.data(), data_.id_list.size());
  *ppidl = static_cast<PIDLIST_ABSOLUTE>(copy);
  return S_OK;
}

HRESULT ShellLink::set_id_list(PCIDLIST_ABSOLUTE pidl) {
  if (!pidl) return E_INVALIDARG;
  // A caller's list is only as long as its terminator says; walk it item by item.
  const auto* bytes = reinterpret_cast<const unsigned char*>(pidl);
  size_t length = 0;
  for (;;) {
    size_t cb = bytes[length] | bytes[length + 1] << 8;
    if (cb == 0) break;
    length += cb;
    // Capping the items at 0xFFFD bytes keeps the list with its 2-byte terminator at most 0xFFFF,
    // which the 16-bit size field of the file can hold; items of 20 and 14 bytes give a length of
    // 34 and a 36-byte copy.
    if (length > 0xFFFD) return E_INVALIDARG;
  }
  std::string list(reinterpret_cast<const char*>(pidl), length + 2);
  // The path is worked out before forget_target, and a list that names no file-system path still
  // becomes the target, only without a base path or file facts.
  std::u16string path = path_from_id_list(list);
  dirty_ = true;
  forget_target();
  data_.id_list = std::move(list);
  if (!path.empty()) {
    bool is_directory = false;
    take_target_facts(path, is_directory);
    data_.local_base_path = path;
  }
  return S_OK;
}

// A target that is still there resolves as it is. A missing one is looked for in the folder it
// was in (or the nearest one of its parents still there) and in the link's own folder, with
// their subfolders; the one found becomes the link's target, saved at once with SLR_UPDATE.
// There is no dialog: with or without SLR_NO_UI the search is bounded by the time it is given
// (the high word of the flags with SLR_NO_UI, else the default).
HRESULT ShellLink::resolve(DWORD flags) {
  // The local path wins over the share here, because SLR flags carry no UNC priority.
  std::u16string path = link_target_path(data_, false);
  if (path.empty()) return S_OK;
  ResolvedPath resolved;
  DWORD error = 0;
  // A path that cannot even be resolved returns its error; a resolvable but missing target is
  // searched for below.
  if (!resolve_path_w(path, resolved, error)) return hresult_from_error(error);
  if (resolved.exists) return S_OK;
  const HRESULT not_found = hresult_from_error(ERROR_FILE_NOT_FOUND);
  bool network = path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\';
  // Network targets are never searched, and neither are any targets when the caller sets
  // SLR_NOSEARCH.
  if ((flags & SLR_NOSEARCH) || network) return not_found;

  std::vector<std::u16string> roots;
  std::u16string folder = resolved.windows;
  // Climbs from the target's folder toward the drive root and keeps only the nearest existing one:
  // for "C:\a\b\f.txt" it tries "C:\a\b", then "C:\a", then "C:\", stopping at the first that
  // exists.
  for (;;) {
    size_t slash = folder.find_last_of(u'\\');
    if (slash == std::u16string::npos || slash < 2) break;
    folder.resize(slash == 2 ? 3 : slash);  // "C:\" keeps its backslash
    ResolvedPath up;
    if (resolve_path_w(folder, up, error) && up.exists) {
      roots.push_back(up.windows);
      break;
    }
    // Once the drive root has been tried there is nothing higher to try.
    if (slash == 2) break;
  }
  // The folder of the link file itself is a second root, with "C:\x.lnk" giving "C:\"; a link
  // never loaded or saved has no such folder.
  if (size_t slash = current_file_.find_last_of(u'\\'); slash != std::u16string::npos)
    roots.push_back(current_file_.substr(0, slash == 2 ? 3 : slash));

  // The high word holds the timeout only with SLR_NO_UI; a zero there, or no SLR_NO_UI, falls back
  // to the 3000 ms default.
  DWORD timeout = (flags & SLR_NO_UI) ? HIWORD(flags) : 0;
  if (timeout == 0) timeout = kDefaultResolveTimeoutMs;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
  std::u16string found = find_moved_target(resolved.windows, data_, roots, deadline);
  if (found.empty()) return not_found;
  // The found path replaces the target through set_path, so the ID list, base path and facts are
  // rebuilt for it and the link is marked dirty.
  HRESULT hr = set_path(found);
  if (FAILED(hr)) return hr;
  // SLR_NOUPDATE overrides SLR_UPDATE, and a link with no file of its own cannot be saved, so it
  // stays dirty for the caller to save.
  if ((flags & SLR_UPDATE) && !(flags & SLR_NOUPDATE) && !current_file_.empty()) return Save(nullptr, TRUE);
  return S_OK;
}

HRESULT ShellLink::Load(LPCOLESTR name, DWORD) {
  if (!name) return E_INVALIDARG;
  ResolvedPath resolved;
  DWORD error = 0;
  if (!resolve_path_w(name, resolved, error)) return hresult_from_error(error);
  // A missing parent folder reports ERROR_PATH_NOT_FOUND, a missing file in an existing folder
  // ERROR_FILE_NOT_FOUND.
  if (!resolved.exists) return hresult_from_error(resolved.parent_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
  int fd = open(resolved.unix.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return hresult_from_error(error_from_errno(errno));
  struct stat st;
  std::string bytes;
  bool ok = fstat(fd, &st) == 0;
  // Anything other than a regular file, or above 1 MiB, is rejected before it is read.
  if (ok && (!S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) > kMaxLinkFileSize)) {
    close(fd);
    return E_FAIL;
  }
  if (ok) {
    bytes.resize(static_cast<size_t>(st.st_size) + 1);  // one more: a file that grew is seen to
    size_t got = 0;
    // Reads until end of file or a full buffer, retrying when a signal interrupts; a read error
    // clears ok and keeps errno for the result below.
    while (ok && got < bytes.size()) {
      ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = n == 0;
        break;
      }
      got += static_cast<size_t>(n);
    }
    bytes.resize(got);
  }
  // errno is taken before close, which could otherwise overwrite it.
  int saved = errno;
  close(fd);
  if (!ok) return hresult_from_error(error_from_errno(saved));
  ShellLinkData parsed;
  // The parse fills a separate object, so a bad file leaves the current contents, current file and
  // dirty flag untouched.
  if (!parse_shell_link(bytes, parsed)) return E_FAIL;
  data_ = std::move(parsed);
  current_file_ = resolved.windows;
  dirty_ = false;
  return S_OK;
}

HRESULT ShellLink::Save(LPCOLESTR name, BOOL remember) {
  // A null name saves to the file last loaded or remembered; with neither, there is nowhere to
  // save.
  std::u16string target = name ? std::u16string(name) : current_file_;
  if (target.empty()) return E_INVALIDARG;
  ResolvedPath resolved;
  DWORD error = 0;
  struct stat st;
  // resolve_path_w may already supply the entry's stat; has_entry_stat says whether it did, and
  // lstat is used otherwise.
  if (!resolve_path_w(target, resolved, error, 0, &st)) return hresult_from_error(error);
  if (!resolved.parent_exists) return hresult_from_error(ERROR_PATH_NOT_FOUND);
  if (resolved.exists) {
    if (!resolved.has_entry_stat && lstat(resolved.unix.c_str(), &st) != 0)
      return hresult_from_error(error_from_errno(errno));
    // A folder or a read-only file is not replaced.
    if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) return E_ACCESSDENIED;
  }
  error = winapi::replace_file(resolved.unix, serialize_shell_link(data_));
  if (error) return hresult_from_error(error);
  // A save to the current file, or one asked to remember its name, makes that file current and
  // clears the dirty flag; a copy saved elsewhere changes neither.
  if (remember || !name) {
    current_file_ = resolved.windows;
    dirty_ = false;
  }
  return S_OK;
}

HRESULT ShellLink::GetCurFile(LPOLESTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  if (current_file_.empty()) return S_FALSE;
  // The copy includes the terminator, and the caller frees it with CoTaskMemFree.
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((current_file_.size() + 1) * sizeof(OLECHAR)));
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy, current_file_.c_str(), (current_file_.size() + 1) * sizeof(OLECHAR));
  *name = copy;
  return S_OK;
}

}  // namespace

HRESULT create_shell_link(REFIID riid, void** ppv) {
  // The object starts with no references; the AddRef here keeps it alive while QueryInterface
  // runs.
  auto* link = new (std::nothrow) ShellLink;
  if (!link) return E_OUTOFMEMORY;
  link->AddRef();
  HRESULT hr = static_cast<IShellLinkA*>(link)->QueryInterface(riid, ppv);
  // After a successful query the caller holds the only remaining reference; after a failed one
  // this Release brings the count to zero and deletes the object.
  static_cast<IShellLinkA*>(link)->Release();
  return hr;
}

}  // namespace winapi
