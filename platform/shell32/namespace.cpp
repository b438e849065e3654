/*
 * Maps between Windows paths on the prefix's drives and shell item lists. An absolute list is
 * empty for the desktop; otherwise it is a My Computer root item, then a drive item, then one
 * folder or file item per path component. parse_path and parse_name build a list by looking up
 * each component with FindFirstFileA, and locate turns a list back into a place, a Windows path
 * and a display name. list_children and attributes_of answer for the items under or at a location,
 * and check for subfolders on the Unix side through resolve_path and stat. special_folder reads
 * the current user's Shell Folders registry values and parses them, and locate uses it to find the
 * desktop's own folder.
 */
#include "namespace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "codepage.h"
#include "pathmap.h"
#include "prefix.h"
#include "winreg.h"

namespace winapi::shell {
namespace {

// The attributes that every drive and file-system folder gets; SFGAO_HASSUBFOLDER is added only
// after a lookup.
constexpr SFGAOF kFolderBits = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR;

// 'C' gives "Local Disk (C:)".
std::string drive_label(char letter) { return std::string("Local Disk (") + letter + ":)"; }

// Whether a folder holds a folder, from its link count where the file system keeps one (two
// plus one per subfolder), else by reading its entries only until the first folder.
bool has_subfolder_at(int parent_fd, const char* name) {
  struct stat st;
  // fstatat with flags 0 follows symbolic links, so a link that reaches a folder counts as a
  // folder here and among the entries below.
  if (fstatat(parent_fd, name, &st, 0) != 0 || !S_ISDIR(st.st_mode)) return false;
  // On file systems that count links, a folder has at least two; fewer means no count is kept, so
  // the entries must be read. Example: 4 links means two subfolders, so the result is true.
  if (st.st_nlink >= 2) return st.st_nlink > 2;
  int fd = openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* d = fdopendir(fd);
  if (!d) {
    close(fd);
    return false;
  }
  bool found = false;
  while (dirent* e = readdir(d)) {
    // Skips "." and "..", which every folder holds.
    if (e->d_name[0] == '.' && (!e->d_name[1] || (e->d_name[1] == '.' && !e->d_name[2]))) continue;
    if (e->d_type == DT_DIR) {
      found = true;
    } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      // readdir gave no type, or the entry is a link, so a stat is needed to learn whether it
      // reaches a folder.
      struct stat child;
      found = fstatat(dirfd(d), e->d_name, &child, 0) == 0 && S_ISDIR(child.st_mode);
    }
    if (found) break;
  }
  closedir(d);
  return found;
}

// The Windows path is resolved to its Unix path first; a path that does not resolve or does not
// exist has no subfolders.
bool has_subfolder(const std::string& windows_path) {
  ResolvedPath r;
  DWORD error = 0;
  if (!resolve_path(windows_path, r, error) || !r.exists) return false;
  return has_subfolder_at(AT_FDCWD, r.unix.c_str());
}

// Collects the find data that a file item stores; each time is converted to a local DOS date and
// time, and both are zero where conversion fails.
FileFacts facts_of(const WIN32_FIND_DATAA& data) {
  FileFacts f;
  f.attributes = data.dwFileAttributes;
  f.size = data.nFileSizeLow;
  item_date_time(data.ftLastWriteTime, f.dos_date, f.dos_time);
  item_date_time(data.ftCreationTime, f.created_date, f.created_time);
  item_date_time(data.ftLastAccessTime, f.accessed_date, f.accessed_time);
  return f;
}

// Adds a backslash only when folder lacks a trailing one: "C:\" and "dir" give "C:\dir", and
// "C:\dir" and "*" give "C:\dir\*".
std::string join(const std::string& folder, std::string_view name) {
  std::string out = folder;
  if (out.empty() || out.back() != '\\') out += '\\';
  out += name;
  return out;
}

// Only the My Computer root item may start a non-empty absolute list.
bool is_computer(const ItemInfo& info) { return info.kind == ItemKind::Root && info.clsid == CLSID_MyComputer; }

// A zero error becomes ERROR_FILE_NOT_FOUND, since HRESULT_FROM_WIN32(0) is S_OK and the failure
// would otherwise read as success.
HRESULT from_win32(DWORD error) { return HRESULT_FROM_WIN32(error ? error : ERROR_FILE_NOT_FOUND); }

// Empty when the desktop folder cannot be found. special_folder gives a non-empty list here, so
// this locate call never comes back to the desktop case.
std::string desktop_directory() {
  ItemList items;
  Location where;
  if (special_folder(CSIDL_DESKTOPDIRECTORY, items) != S_OK || !locate(items, where)) return {};
  return where.path;
}

// Shell Folders value names of the file-system special folders, and where Windows puts each
// below the profile when the value is missing.
struct SpecialFolder {
  int csidl;
  const char* value;
  const char* below_profile;
};
// Searched in order by special_folder; a CSIDL absent here is refused there.
const SpecialFolder kSpecialFolders[] = {
    {CSIDL_PROGRAMS, "Programs", "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
    {CSIDL_FAVORITES, "Favorites", "\\Favorites"},
    {CSIDL_STARTUP, "Startup", "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
    {CSIDL_RECENT, "Recent", "\\AppData\\Roaming\\Microsoft\\Windows\\Recent"},
    {CSIDL_SENDTO, "SendTo", "\\AppData\\Roaming\\Microsoft\\Windows\\SendTo"},
    {CSIDL_STARTMENU, "Start Menu", "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu"},
    {CSIDL_DESKTOPDIRECTORY, "Desktop", "\\Desktop"},
    {CSIDL_TEMPLATES, "Templates", "\\AppData\\Roaming\\Microsoft\\Windows\\Templates"},
};

// Reads one value under the current user's Shell Folders key; the result is empty when the key or
// value is missing or is not a string type.
std::string shell_folder_value(const char* value) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return {};
  char buffer[MAX_PATH] = {};
  // One byte less than the buffer, so a value that fills it still leaves the zero from the
  // initializer; strnlen then stops at the value's own terminator or at size.
  DWORD type = 0, size = sizeof buffer - 1;
  LONG rc = RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  return std::string(buffer, strnlen(buffer, size));
}

}  // namespace

// Accepts only the shapes this namespace builds: empty for the desktop, My Computer alone, My
// Computer and a drive, then any number of folders with at most one file, which must come last.
// Path and name are rebuilt at each step, so the last item's name becomes the display name.
bool locate(const ItemList& items, Location& out) {
  // Reset so that fields not set below, such as My Computer's path, are empty.
  out = Location{};
  if (items.empty()) {
    out.place = Place::Desktop;
    out.name = "Desktop";
    out.path = desktop_directory();
    return true;
  }
  ItemInfo info;
  if (!read_item(items[0], info) || !is_computer(info)) return false;
  out.place = Place::Computer;
  out.name = "My Computer";
  if (items.size() == 1) return true;
  if (!read_item(items[1], info) || info.kind != ItemKind::Drive) return false;
  out.place = Place::Drive;
  // A drive's path is its root, "C:\", so join adds no second backslash.
  out.path = std::string(1, info.drive) + ":\\";
  out.name = drive_label(info.drive);
  for (size_t i = 2; i < items.size(); ++i) {
    if (out.place == Place::File) return false;  // nothing lies below a file
    if (!read_item(items[i], info) || (info.kind != ItemKind::Folder && info.kind != ItemKind::File)) return false;
    // The path is rebuilt from the stored names, not from disk, so it holds whatever utf16_to_ansi
    // makes of each name.
    out.name = utf16_to_ansi(info.name);
    out.path = join(out.path, out.name);
    out.place = info.kind == ItemKind::Folder ? Place::Folder : Place::File;
  }
  return true;
}

// Returns only the bits of mask. Desktop and My Computer get fixed bits, and the desktop is a
// file-system item only when its folder was found.
SFGAOF attributes_of(const Location& where, SFGAOF mask) {
  SFGAOF a = 0;
  switch (where.place) {
    case Place::Desktop:
      a = SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER | (where.path.empty() ? 0 : SFGAO_FILESYSTEM);
      break;
    case Place::Computer: a = SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER; break;
    case Place::Drive:
    case Place::Folder:
      a = kFolderBits;
      // The subfolder check touches the disk, so it runs only when the caller asks for
      // SFGAO_HASSUBFOLDER.
      if ((mask & SFGAO_HASSUBFOLDER) && has_subfolder(where.path)) a |= SFGAO_HASSUBFOLDER;
      break;
    case Place::File: a = SFGAO_FILESYSTEM; break;
  }
  return a & mask;
}

// Takes a drive path through full_windows_path, then checks each component on disk in turn.
// Example: "c:\dir\sub" gives My Computer, drive C, then items for dir and sub, each with its name
// as stored on disk.
HRESULT parse_path(const std::string& ansi_path, ItemList& out) {
  out.clear();
  std::string full;
  DWORD error = 0;
  if (!full_windows_path(ansi_path, full, error)) return from_win32(error);
  if (full.size() < 3 || full[1] != ':' || full[2] != '\\') return E_INVALIDARG;  // no UNC names here
  // Clearing bit 0x20 upcases an ASCII letter: 'c' becomes 'C'.
  char letter = static_cast<char>(full[0] & ~0x20);
  // A drive letter with no root in the prefix is refused before any item is built.
  if (drive_root(static_cast<char16_t>(letter)).empty()) return from_win32(ERROR_INVALID_DRIVE);
  out.push_back(make_root_item(CLSID_MyComputer));
  out.push_back(make_drive_item(letter));
  std::string so_far = std::string(1, letter) + ":";
  size_t at = 3;
  while (at < full.size()) {
    size_t end = full.find('\\', at);
    if (end == std::string::npos) end = full.size();
    std::string part = full.substr(at, end - at);
    at = end + 1;
    // Empty parts come from doubled or trailing backslashes and are skipped, so "C:\dir\" parses
    // like "C:\dir".
    if (part.empty()) continue;
    if (!out.empty()) {
      ItemInfo last;
      // Only the last component may be a file; any component below a file fails with
      // ERROR_PATH_NOT_FOUND.
      if (read_item(out.back(), last) && last.kind == ItemKind::File) return from_win32(ERROR_PATH_NOT_FOUND);
    }
    std::string candidate = so_far + "\\" + part;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(candidate.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) {
      out.clear();
      // A missing last component gives ERROR_FILE_NOT_FOUND and a missing earlier one gives
      // ERROR_PATH_NOT_FOUND; no partial list is returned.
      return from_win32(end >= full.size() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    }
    // Only the first match's data is used, so the search handle is closed at once.
    FindClose(h);
    bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    out.push_back(make_file_item(folder, ansi_to_utf16(data.cFileName), facts_of(data)));
    so_far += "\\";
    so_far += data.cFileName;  // the name as it is on disk
  }
  return S_OK;
}

// A name starting with "::" must begin with the My Computer string, compared after upcasing each
// character, and may be followed by nothing or by a backslash and a drive path. Example:
// "::{...}\C:\dir" is parsed as "C:\dir", whose list already starts with My Computer.
HRESULT parse_name(std::u16string_view name, ItemList& out) {
  out.clear();
  if (name.empty()) return E_INVALIDARG;
  if (name.size() >= 2 && name[0] == u':' && name[1] == u':') {
    // "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", any case.
    static const std::u16string computer = u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";
    if (name.size() < computer.size()) return E_INVALIDARG;
    for (size_t i = 0; i < computer.size(); ++i)
      if (upcase_char(name[i]) != computer[i]) return E_INVALIDARG;
    ItemList computer_items{make_root_item(CLSID_MyComputer)};
    std::u16string_view rest = name.substr(computer.size());
    if (rest.empty()) {
      out = std::move(computer_items);
      return S_OK;
    }
    if (rest[0] != u'\\') return E_INVALIDARG;
    return parse_path(utf16_to_ansi(rest.substr(1)), out);
  }
  return parse_path(utf16_to_ansi(name), out);
}

// The desktop lists only My Computer and My Computer lists only drives, both only when folders are
// asked for; a file has no children. Other places are read with FindFirstFileA and FindNextFileA.
// The folder is also opened on the Unix side, so that each subfolder's own check is one fstatat
// relative to it.
HRESULT list_children(const ItemList& folder, SHCONTF flags, std::vector<Child>& out) {
  out.clear();
  Location where;
  if (!locate(folder, where)) return E_INVALIDARG;
  bool folders = (flags & SHCONTF_FOLDERS) != 0;
  bool files = (flags & SHCONTF_NONFOLDERS) != 0;
  if (where.place == Place::Desktop) {
    if (folders) out.push_back({make_root_item(CLSID_MyComputer), "My Computer",
                                SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER});
    return S_OK;
  }
  if (where.place == Place::Computer) {
    if (!folders) return S_OK;
    // Drives are listed from A to Z, skipping letters with no root in the prefix.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      std::string root = drive_root(static_cast<char16_t>(letter));
      if (root.empty()) continue;
      SFGAOF a = kFolderBits | (has_subfolder_at(AT_FDCWD, root.c_str()) ? SFGAO_HASSUBFOLDER : 0);
      out.push_back({make_drive_item(letter), drive_label(letter), a});
    }
    return S_OK;
  }
  if (where.place == Place::File) return from_win32(ERROR_DIRECTORY);

  ResolvedPath dir;
  DWORD error = 0;
  if (!resolve_path(where.path, dir, error)) return from_win32(error);
  // A failed open is not fatal: fd stays negative and every subfolder is then marked as having
  // subfolders.
  int fd = open(dir.unix.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(join(where.path, "*").c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    if (fd >= 0) close(fd);
    // No match means an empty folder, which succeeds with no children.
    return error == ERROR_FILE_NOT_FOUND ? S_OK : from_win32(error);
  }
  do {
    const char* name = data.cFileName;
    // A continue inside this do-while still runs the FindNextFileA condition, so skipping an entry
    // never stalls the loop.
    if (name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]))) continue;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) && !(flags & SHCONTF_INCLUDEHIDDEN)) continue;
    bool is_folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (is_folder ? !folders : !files) continue;
    Child c;
    c.item = make_file_item(is_folder, ansi_to_utf16(name), facts_of(data));
    c.name = name;
    c.attributes = is_folder ? kFolderBits : SFGAO_FILESYSTEM;
    // A name the code page cannot carry cannot be looked at here: assume it may open.
    if (is_folder && (fd < 0 || has_subfolder_at(fd, ansi_to_utf8(name).c_str()) ||
                      std::strchr(name, '?')))
      c.attributes |= SFGAO_HASSUBFOLDER;
    out.push_back(std::move(c));
  } while (FindNextFileA(h, &data));
  FindClose(h);
  if (fd >= 0) close(fd);
  return S_OK;
}

HRESULT special_folder(int csidl, ItemList& out) {
  out.clear();
  if (csidl == CSIDL_DESKTOP) return S_OK;
  if (csidl == CSIDL_DRIVES) {
    out.push_back(make_root_item(CLSID_MyComputer));
    return S_OK;
  }
  for (const SpecialFolder& f : kSpecialFolders) {
    if (f.csidl != csidl) continue;
    std::string path = shell_folder_value(f.value);
    if (path.empty()) path = "C:\\users\\" + utf8_to_ansi(profile_user()) + f.below_profile;
    HRESULT hr = parse_path(path, out);
    // More than two items means something lies below the drive item.
    if (hr == S_OK && out.size() > 2) {
      ItemInfo last;
      if (read_item(out.back(), last) && last.kind == ItemKind::Folder) return S_OK;
    }
    out.clear();
    return FAILED(hr) ? hr : E_FAIL;
  }
  return E_INVALIDARG;
}

}  // namespace winapi::shell
