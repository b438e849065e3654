// Windows paths: normalisation against the current directory and mapping to the Unix side
// through the prefix's dosdevices, with case-insensitive resolution of existing components.
#include "pathmap.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "codepage.h"
#include "dirnames.h"
#include "prefix.h"
#include "winerror.h"

namespace winapi {
namespace {

std::mutex cwd_lock;
std::mutex drive_lock;
std::map<std::string, std::string> drive_cache;  // prefix + drive -> Unix root
std::u16string cwd_value;  // empty until first asked for

bool is_sep(char16_t c) { return c == u'\\' || c == u'/'; }
bool is_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
char16_t upper_ascii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

bool invalid_char(char16_t c) {
  if (c < 0x20) return true;
  switch (c) {
    case u'<':
    case u'>':
    case u'"':
    case u'|':
    case u':':
    case u'*':
    case u'?': return true;
    default: return false;
  }
}

std::string real_path(const std::string& path) {
  char buffer[PATH_MAX];
  if (!realpath(path.c_str(), buffer)) return {};
  return buffer;
}

std::string join(const std::string& dir, const std::string& name) {
  if (dir == "/") return "/" + name;
  return dir + "/" + name;
}

// Canonical form of an absolute Unix path: symbolic links of its existing part resolved,
// "." and ".." of the rest applied by name.
std::string canonical_unix(std::string_view path) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    i = j + 1;
  }
  // Longest existing prefix through realpath, the rest appended.
  for (size_t n = parts.size() + 1; n-- > 0;) {
    std::string head = "/";
    for (size_t k = 0; k < n; ++k) head = join(head, parts[k]);
    std::string real = real_path(head);
    if (real.empty()) continue;
    for (size_t k = n; k < parts.size(); ++k) real = join(real, parts[k]);
    return real;
  }
  std::string out = "/";
  for (const auto& p : parts) out = join(out, p);
  return out;
}

// Windows folders already mapped, so a path below one of them needs no walk from the drive root.
// An entry holds while its Unix path still names a folder and, where a component was matched
// ignoring case, no entry with the name as given has appeared since (it would win): that is
// one stat, and one lstat per such component, instead of one lstat per component.
struct KnownFolder {
  std::string root;                 // the drive root it was mapped under
  std::string unix;                 // the folder's Unix path
  std::vector<std::string> absent;  // exact names that must still not exist
};

constexpr size_t kMaxKnownFolders = 1024;
std::mutex folder_lock;
std::unordered_map<std::u16string, KnownFolder> known_folders;

bool find_known(std::u16string_view windows, KnownFolder& entry) {
  std::lock_guard<std::mutex> lock(folder_lock);
  auto it = known_folders.find(std::u16string(windows));
  if (it == known_folders.end()) return false;
  entry = it->second;
  return true;
}

void forget_known(std::u16string_view windows) {
  std::lock_guard<std::mutex> lock(folder_lock);
  known_folders.erase(std::u16string(windows));
}

// Whether a known folder still maps as remembered; st receives the folder's stat.
bool still_valid(const KnownFolder& entry, struct stat& st) {
  if (stat(entry.unix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  for (const std::string& exact : entry.absent) {
    struct stat ignored;
    if (lstat(exact.c_str(), &ignored) == 0 || errno != ENOENT) return false;
  }
  return true;
}

void remember_folder(const std::string& root, std::u16string_view windows, const std::string& unix,
                     const std::vector<std::string>& absent) {
  std::lock_guard<std::mutex> lock(folder_lock);
  if (known_folders.size() >= kMaxKnownFolders) known_folders.clear();
  known_folders.insert_or_assign(std::u16string(windows), KnownFolder{root, unix, absent});
}

}  // namespace

std::string drive_root(char16_t letter) {
  if (!is_letter(letter)) return {};
  char name[3] = {static_cast<char>(letter | 0x20), ':', '\0'};
  // Drives are looked up on every path: remember where each one led in this prefix.
  const std::string& prefix = prefix_dir();
  std::string key = prefix + '\n' + name;
  {
    std::lock_guard<std::mutex> lock(drive_lock);
    auto it = drive_cache.find(key);
    if (it != drive_cache.end()) return it->second;
  }
  std::string root = real_path(prefix + "/dosdevices/" + name);
  if (!root.empty()) {
    std::lock_guard<std::mutex> lock(drive_lock);
    drive_cache[key] = root;
  }
  return root;
}

std::u16string current_directory_w() {
  {
    std::lock_guard<std::mutex> lock(cwd_lock);
    if (!cwd_value.empty()) return cwd_value;
  }
  char buffer[PATH_MAX];
  std::u16string initial = getcwd(buffer, sizeof(buffer)) ? unix_to_windows_w(buffer) : u"C:\\";
  std::lock_guard<std::mutex> lock(cwd_lock);
  if (cwd_value.empty()) cwd_value = initial;
  return cwd_value;
}

void set_current_directory_w(std::u16string path) {
  std::lock_guard<std::mutex> lock(cwd_lock);
  cwd_value = std::move(path);
}

std::string current_directory() { return utf16_to_ansi(current_directory_w()); }

bool full_windows_path_w(std::u16string_view input, std::u16string& out, DWORD& error, unsigned flags) {
  if (input.empty()) {
    error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  if (input.size() > MAX_PATH - 1) {
    error = ERROR_FILENAME_EXCED_RANGE;
    return false;
  }
  std::u16string path(input);
  for (auto& c : path)
    if (c == u'/') c = u'\\';

  // "\\?\C:\..." is the same path without the prefix; other "\\" forms are network or device names.
  if (path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\') {
    if (path.size() >= 6 && (path[2] == u'?' || path[2] == u'.') && path[3] == u'\\' && is_letter(path[4]) &&
        path[5] == u':') {
      path.erase(0, 4);
    } else {
      error = (path.size() > 2 && (path[2] == u'?' || path[2] == u'.')) ? ERROR_PATH_NOT_FOUND : ERROR_BAD_NETPATH;
      return false;
    }
  }

  std::u16string cwd;
  auto current = [&]() -> const std::u16string& {
    if (cwd.empty()) cwd = current_directory_w();
    return cwd;
  };

  char16_t drive;
  std::u16string_view rest;
  std::u16string base;  // components that precede `rest`, without the drive
  if (path.size() >= 2 && is_letter(path[0]) && path[1] == u':') {
    drive = upper_ascii(path[0]);
    rest = std::u16string_view(path).substr(2);
    if (rest.empty() || !is_sep(rest[0])) {
      // Drive-relative: against the current directory when it is on that drive.
      const std::u16string& c = current();
      if (c.size() >= 2 && upper_ascii(c[0]) == drive) base = c.substr(2);
    }
  } else if (!path.empty() && path[0] == u'\\') {
    drive = upper_ascii(current()[0]);
    rest = path;
  } else {
    const std::u16string& c = current();
    drive = upper_ascii(c[0]);
    base = c.substr(2);
    rest = path;
  }

  std::vector<std::u16string> parts;
  auto split_into = [&](std::u16string_view s, bool check) -> bool {
    size_t i = 0;
    while (i <= s.size()) {
      size_t j = i;
      while (j < s.size() && s[j] != u'\\') ++j;
      std::u16string_view part = s.substr(i, j - i);
      bool last = j >= s.size();
      if (part == u"..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != u".") {
        std::u16string name(part);
        // Windows drops a single trailing dot of a name, and trailing dots and blanks of the
        // final name.
        if (last) {
          while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.pop_back();
        } else if (name.size() >= 2 && name.back() == u'.' && name[name.size() - 2] != u'.') {
          name.pop_back();
        }
        if (check && !(flags & kPathNoCharCheck)) {
          for (char16_t c : name)
            if (invalid_char(c)) {
              error = ERROR_INVALID_NAME;
              return false;
            }
        }
        if (!name.empty()) parts.push_back(std::move(name));
      }
      i = j + 1;
    }
    return true;
  };
  if (!split_into(base, false) || !split_into(rest, true)) return false;

  out.assign(1, drive);
  out += u":\\";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += u'\\';
    out += parts[k];
  }
  // A path that named a folder with a trailing separator keeps it.
  if (!parts.empty() && !rest.empty() && rest.back() == u'\\') out += u'\\';
  if (out.size() > MAX_PATH - 1) {
    error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  return true;
}

bool full_windows_path(std::string_view path, std::string& out, DWORD& error) {
  std::u16string wide;
  if (!full_windows_path_w(ansi_to_utf16(path), wide, error)) return false;
  out = utf16_to_ansi(wide);
  return true;
}

bool resolve_path_w(std::u16string_view path, ResolvedPath& out, DWORD& error, unsigned flags,
                    struct ::stat* entry_stat) {
  out = ResolvedPath{};
  if (!full_windows_path_w(path, out.windows, error, flags)) return false;
  std::string root = drive_root(out.windows[0]);
  if (root.empty()) {
    error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  size_t end = out.windows.size();
  while (end > 3 && out.windows[end - 1] == u'\\') --end;
  std::u16string_view full = std::u16string_view(out.windows).substr(0, end);
  std::vector<size_t> ends;  // where each component ends
  for (size_t i = 3; i < end; ++i)
    if (full[i] == u'\\') ends.push_back(i);
  if (end > 3) ends.push_back(end);
  out.is_root = ends.empty();

  // Start below the longest folder already known, else at the drive root. A known folder found
  // stale is forgotten and the walk starts again.
  std::string current;
  bool present;
  for (;;) {
    std::vector<std::string> absent;
    struct stat dir_st;  // the folder holding the next component, when it is one
    KnownFolder known;
    size_t done = ends.size();
    for (; done > 0; --done)
      if (find_known(full.substr(0, ends[done - 1]), known) && known.root == root) break;
    std::u16string_view known_key = full.substr(0, done ? ends[done - 1] : 0);
    bool parent_is_dir = true;
    bool unchecked = false;  // the known folder is yet to be checked
    if (done == 0) {
      current = root;
      parent_is_dir = stat(root.c_str(), &dir_st) == 0 && S_ISDIR(dir_st.st_mode);
    } else {
      current = known.unix;
      absent = known.absent;
      // An entry found by name inside it proves the folder's path as well as a stat would.
      unchecked = absent.empty() && done < ends.size();
      if (!unchecked && !still_valid(known, dir_st)) {
        forget_known(known_key);
        continue;
      }
    }
    out.name.clear();
    out.parent_exists = false;
    out.has_entry_stat = false;
    if (done == ends.size() && done > 0) out.name = current.substr(current.rfind('/') + 1);

    present = true;  // every component so far exists
    bool stale = false;
    for (size_t idx = done; idx < ends.size(); ++idx) {
      size_t begin = idx == 0 ? 3 : ends[idx - 1] + 1;
      bool last = idx + 1 == ends.size();
      std::string name = utf16_to_utf8(full.substr(begin, ends[idx] - begin));
      if (present) {
        std::string candidate = join(current, name);
        struct stat st;
        bool found = lstat(candidate.c_str(), &st) == 0;
        int lstat_error = errno;
        if (unchecked) {
          unchecked = false;
          if (!found && !still_valid(known, dir_st)) {
            stale = true;
            break;
          }
        }
        if (!found && lstat_error == ENOENT && parent_is_dir) {
          std::string real = find_name_ignoring_case(current, dir_st, name);
          if (!real.empty()) {
            std::string exact = std::move(candidate);
            name = real;
            candidate = join(current, name);
            found = lstat(candidate.c_str(), &st) == 0;
            if (found && exact != candidate) absent.push_back(std::move(exact));
          }
        }
        present = found;
        if (last) {
          out.parent_exists = parent_is_dir;
          if (found && entry_stat) {
            *entry_stat = st;
            out.has_entry_stat = true;
          }
        }
        if (present && !last) {
          if (S_ISDIR(st.st_mode))
            dir_st = st;
          else if (!(S_ISLNK(st.st_mode) && stat(candidate.c_str(), &dir_st) == 0))
            dir_st.st_mode = 0;
          parent_is_dir = S_ISDIR(dir_st.st_mode);
          if (parent_is_dir) remember_folder(root, full.substr(0, ends[idx]), candidate, absent);
        } else if (present && S_ISDIR(st.st_mode)) {
          remember_folder(root, full.substr(0, ends[idx]), candidate, absent);
        }
        current = std::move(candidate);
      } else {
        if (last) out.parent_exists = false;
        current = join(current, name);
      }
      if (last) out.name = name;
    }
    if (stale) {
      forget_known(known_key);
      continue;
    }
    if (out.is_root) {
      out.parent_exists = true;
      present = parent_is_dir;
    } else if (done == ends.size()) {
      out.parent_exists = true;
    }
    break;
  }
  out.exists = present;
  out.unix = std::move(current);
  return true;
}

bool resolve_path(std::string_view ansi_path, ResolvedPath& out, DWORD& error, unsigned flags,
                  struct ::stat* entry_stat) {
  return resolve_path_w(ansi_to_utf16(ansi_path), out, error, flags, entry_stat);
}

bool windows_to_unix(std::string_view path, std::string& out, DWORD& error) {
  ResolvedPath resolved;
  if (!resolve_path(path, resolved, error)) return false;
  out = std::move(resolved.unix);
  return true;
}

std::u16string unix_to_windows_w(std::string_view unix_path) {
  std::string path = canonical_unix(unix_path);
  char16_t best_letter = u'Z';
  size_t best_length = 0;
  bool matched = false;
  std::string devices = prefix_dir() + "/dosdevices";
  if (DIR* d = opendir(devices.c_str())) {
    while (dirent* e = readdir(d)) {
      const char* n = e->d_name;
      if (!(n[0] && n[1] == ':' && n[2] == '\0' && is_letter(static_cast<unsigned char>(n[0])))) continue;
      std::string root = real_path(devices + "/" + n);
      if (root.empty()) continue;
      bool inside = root == "/" || path == root ||
                    (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
      size_t length = root == "/" ? 0 : root.size();
      if (inside && (!matched || length > best_length)) {
        matched = true;
        best_length = length;
        best_letter = upper_ascii(static_cast<unsigned char>(n[0]));
      }
    }
    closedir(d);
  }
  std::string rest = path.substr(best_length);
  while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
  std::u16string out(1, best_letter);
  out += u":\\";
  std::u16string tail = utf8_to_utf16(rest);
  for (auto& c : tail)
    if (c == u'/') c = u'\\';
  return out + tail;
}

std::string unix_to_windows(std::string_view unix_path) { return utf16_to_ansi(unix_to_windows_w(unix_path)); }

}  // namespace winapi
