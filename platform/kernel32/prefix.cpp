// The prefix folder: where it is, and the Wine layout it is given on first use.
#include "prefix.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "codepage.h"
#include "errno_map.h"
#include "lqrprefix.h"
#include "registry.h"
#include "winbase.h"

namespace winapi {

namespace {

// Recursive so a thread already holding it in init_prefix or prefix_dir can reach prefix_dir again
// from inside the layout step without deadlocking.
std::recursive_mutex prefix_lock;
std::string cached_env;  // the $WINEPREFIX the cached path was made from
// Absolute prefix path with trailing slashes removed. prefix_dir returns it by reference, so the
// text changes when locate recomputes it or reset_prefix_cache clears it.
std::string cached_dir;
// True once cached_dir has been computed; reset_prefix_cache clears it so the next locate
// recomputes.
bool ensured = false;

const char16_t kShellFolders[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char16_t kVolatile[] = u"Volatile Environment";

// Name of the effective user's passwd entry, else $USER, else "user". If the 16384-byte buffer is
// too small, getpwuid_r fails and the fallbacks apply.
std::string unix_user() {
  std::vector<char> buf(16384);
  struct passwd pw;
  struct passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name[0])
    return found->pw_name;
  const char* env = std::getenv("USER");
  return env && *env ? env : "user";
}

// $HOME first, then the passwd home folder, then "/tmp".
std::string home_dir() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  std::vector<char> buf(16384);
  struct passwd pw;
  struct passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found) return found->pw_dir;
  return "/tmp";
}

// An unset or empty value gives home + "/.wine". A relative value is made absolute: "pfx/" with
// cwd "/home/a" gives "/home/a/pfx". It stays relative if getcwd fails, and a lone "/" is kept.
std::string compute_dir(const char* env) {
  std::string dir = env && *env ? env : home_dir() + "/.wine";
  if (dir[0] != '/') {
    std::vector<char> cwd(4096);
    if (getcwd(cwd.data(), cwd.size())) dir = std::string(cwd.data()) + "/" + dir;
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// Calls mkdir on each prefix ending before a '/' and on the whole path: "/a/b" tries "/a", then
// "/a/b". Starting at 1 skips the root. An existing folder is passed over; an existing non-folder
// fails with ERROR_ALREADY_EXISTS.
bool make_dirs(const std::string& path, DWORD& error) {
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    std::string part = path.substr(0, pos);
    if (mkdir(part.c_str(), 0777) == 0) continue;
    struct stat st;
    if (errno == EEXIST && stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    error = errno == EEXIST ? ERROR_ALREADY_EXISTS : error_creating(errno);
    return false;
  }
  return true;
}

// lstat counts a dangling link as present, so a broken mapping is left as it is.
bool make_link(const std::string& link, const char* target, DWORD& error) {
  struct stat st;
  if (lstat(link.c_str(), &st) == 0) return true;  // an existing drive mapping is the user's choice
  if (symlink(target, link.c_str()) == 0 || errno == EEXIST) return true;  // EEXIST: another process won
  error = error_creating(errno);
  return false;
}

// O_EXCL leaves any existing file untouched, and EEXIST counts as success; nothing is ever written
// to the file.
bool make_empty_file(const std::string& path, DWORD& error) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    close(fd);
    return true;
  }
  if (errno == EEXIST) return true;
  error = error_creating(errno);
  return false;
}

// The only version strings init_prefix accepts; an empty string means the default.
bool known_version(const std::string& v) {
  for (const char* known : {"winxp", "vista", "win7", "win8", "win81", "win10"})
    if (v == known) return true;
  return false;
}

// A real code page number that the conversions know (not an alias such as CP_ACP, CP_OEMCP or CP_THREAD_ACP).
bool known_code_page(unsigned cp) { return cp >= 37 && resolve_code_page(cp) == cp; }

// A profile folder name: one path component, no characters Windows refuses in names.
bool valid_user(const std::string& user) {
  // Rejects, for example, "a/b", "..", control characters and names over 64 bytes.
  if (user.empty() || user == "." || user == ".." || user.size() > 64) return false;
  for (unsigned char c : user)
    if (c < 32 || std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos) return false;
  return true;
}

// Empty when the USERNAME value under Volatile Environment is missing.
std::u16string recorded_user() {
  auto name = reg::read_string(reg::Hive::user, kVolatile, u"USERNAME");
  return name ? *name : std::u16string();
}

// Sets the last error and returns false so error paths fit on one line.
bool fail(DWORD error) {
  SetLastError(error);
  return false;
}

}  // namespace

// Declared ahead because prefix_dir and init_prefix both run it.
static bool init_layout(const std::string& dir, const PrefixSettings& settings);

// Brings the cached path up to date with $WINEPREFIX; true when it changed (or was never set).
static bool locate() {
  // Unset and empty $WINEPREFIX compare equal here, so switching between them does not recompute.
  const char* env = std::getenv("WINEPREFIX");
  std::string env_value = env ? env : "";
  // Returns false only when a path is already cached for the same $WINEPREFIX value.
  if (ensured && env_value == cached_env) return false;
  cached_env = env_value;
  cached_dir = compute_dir(env);
  // Set before the layout is made: making it writes registry values, which ask for this path.
  ensured = true;
  return true;
}

// The layout is checked only when locate reports a change, and made only when dosdevices,
// system.reg or user.reg is missing. Its result is not checked here; the saved last error is
// restored so callers never see errors from it.
const std::string& prefix_dir() {
  std::lock_guard<std::recursive_mutex> guard(prefix_lock);
  if (locate()) {
    struct stat st;
    bool complete = stat((cached_dir + "/dosdevices").c_str(), &st) == 0 &&
                    stat((cached_dir + "/system.reg").c_str(), &st) == 0 &&
                    stat((cached_dir + "/user.reg").c_str(), &st) == 0;
    if (!complete) {
      DWORD saved = GetLastError();
      init_layout(cached_dir, PrefixSettings());
      SetLastError(saved);
    }
  }
  return cached_dir;
}

// After this, the next prefix_dir recomputes the path and checks the layout again.
void reset_prefix_cache() {
  std::lock_guard<std::recursive_mutex> guard(prefix_lock);
  ensured = false;
  cached_env.clear();
  cached_dir.clear();
}

// A user name recorded in the registry wins over the Unix account name.
std::string profile_user() {
  std::u16string recorded = recorded_user();
  return recorded.empty() ? unix_user() : reg::to_utf8(recorded);
}

// All settings are checked before anything touches disk. A zero acp or an empty string means the
// default for that setting.
bool init_prefix(const PrefixSettings& settings) {
  std::lock_guard<std::recursive_mutex> guard(prefix_lock);
  if (!settings.version.empty() && !known_version(settings.version)) return fail(ERROR_INVALID_PARAMETER);
  if (settings.acp != 0 && !known_code_page(settings.acp)) return fail(ERROR_INVALID_PARAMETER);
  if (!settings.user.empty() && !valid_user(settings.user)) return fail(ERROR_INVALID_NAME);
  // The layout is made once, with these settings, even when the prefix does not exist yet.
  locate();
  // The layout runs whether or not locate reported a change, so explicit settings are always
  // applied.
  return init_layout(cached_dir, settings);
}

// Order: dosdevices and the drive links, then folders, win.ini, then registry values. The relative
// link "../drive_c" is read from inside dosdevices and so reaches dir/drive_c; z: maps to "/".
static bool init_layout(const std::string& dir, const PrefixSettings& settings) {
  DWORD error = ERROR_SUCCESS;
  if (!make_dirs(dir + "/dosdevices", error)) return fail(error);
  if (!make_link(dir + "/dosdevices/c:", "../drive_c", error)) return fail(error);
  if (!make_link(dir + "/dosdevices/z:", "/", error)) return fail(error);

  std::string user = settings.user;
  bool user_given = !user.empty();
  // Without a given user, the recorded name is tried, then the Unix name, then "user". Each is
  // checked with valid_user, so the profile path is always one component.
  if (!user_given) {
    user = reg::to_utf8(recorded_user());
    if (!valid_user(user)) user = unix_user();
    if (!valid_user(user)) user = "user";
  }
  const std::string c = dir + "/drive_c";
  const std::string profile = c + "/users/" + user;
  const std::string start_menu = "/AppData/Roaming/Microsoft/Windows/Start Menu";
  // make_dirs builds intermediate folders, so each profile root is created through its subfolders.
  for (const std::string& d :
       {c + "/windows/system32", c + "/windows/temp", c + "/Program Files", c + "/Program Files (x86)",
        profile + "/AppData/Local", profile + start_menu + "/Programs/Startup", profile + "/Desktop",
        profile + "/Documents", c + "/users/Public/Desktop", c + "/users/Public/Documents",
        c + "/ProgramData/Microsoft/Windows/Start Menu/Programs/Startup"}) {
    if (!make_dirs(d, error)) return fail(error);
  }
  if (!make_empty_file(c + "/windows/win.ini", error)) return fail(error);

  using Values = std::vector<std::pair<std::u16string, std::u16string>>;
  // The Windows-side profile path matches the drive_c/users folder made above.
  const std::u16string home = u"C:\\users\\" + reg::from_utf8(user);
  const std::u16string menu = home + u"\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu";
  const std::u16string common_menu = u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu";
  Values user_folders = {{u"AppData", home + u"\\AppData\\Roaming"},
                         {u"Local AppData", home + u"\\AppData\\Local"},
                         {u"Desktop", home + u"\\Desktop"},
                         {u"Personal", home + u"\\Documents"},
                         {u"Start Menu", menu},
                         {u"Programs", menu + u"\\Programs"},
                         {u"Startup", menu + u"\\Programs\\Startup"}};
  Values common_folders = {{u"Common AppData", u"C:\\ProgramData"},
                           {u"Common Desktop", u"C:\\users\\Public\\Desktop"},
                           {u"Common Documents", u"C:\\users\\Public\\Documents"},
                           {u"Common Start Menu", common_menu},
                           {u"Common Programs", common_menu + u"\\Programs"},
                           {u"Common Startup", common_menu + u"\\Programs\\Startup"}};
  Values environment = {{u"USERNAME", reg::from_utf8(user)}, {u"USERPROFILE", home}};
  // With acp 0 the literal "932" is written, and only when ACP is missing.
  std::u16string acp = settings.acp ? reg::from_utf8(std::to_string(settings.acp)) : u"932";
  std::u16string version = settings.version.empty() ? u"win10" : reg::from_utf8(settings.version);

  // Explicit settings replace what the prefix holds; defaults only fill gaps.
  struct Write {
    reg::Hive hive;
    const char16_t* key;
    Values values;
    bool only_if_missing;
  };
  // A given acp or version replaces the stored value; defaults fill gaps only. Common shell
  // folders are never replaced. With a given user, both USERNAME/USERPROFILE and the user's shell
  // folders are overwritten.
  const Write writes[] = {
      {reg::Hive::machine, u"System\\CurrentControlSet\\Control\\Nls\\CodePage", {{u"ACP", acp}}, settings.acp == 0},
      {reg::Hive::machine, kShellFolders, common_folders, true},
      {reg::Hive::user, u"Software\\Wine", {{u"Version", version}}, settings.version.empty()},
      {reg::Hive::user, kVolatile, environment, !user_given},
      {reg::Hive::user, kShellFolders, user_folders, !user_given},
  };
  // The first failing write stops the loop; earlier writes stay.
  for (const auto& w : writes) {
    DWORD status = reg::write_strings(w.hive, w.key, w.values, w.only_if_missing);
    if (status != ERROR_SUCCESS) return fail(status);
  }
  return true;
}

}  // namespace winapi

// A null lpSettings means all defaults. Null strings leave their field empty, and uAnsiCodePage 0
// keeps the default page.
BOOL WINAPI LqrInitPrefix(const LQR_PREFIX_SETTINGS* lpSettings) {
  winapi::PrefixSettings settings;
  if (lpSettings) {
    if (lpSettings->lpszUser) settings.user = lpSettings->lpszUser;
    if (lpSettings->lpszVersion) settings.version = lpSettings->lpszVersion;
    settings.acp = lpSettings->uAnsiCodePage;
  }
  if (!winapi::init_prefix(settings)) return FALSE;
  // The code page is read once and kept; a new one takes effect from here on.
  if (settings.acp) winapi::reset_code_page_cache();
  return TRUE;
}
