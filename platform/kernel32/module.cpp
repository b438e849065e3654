// Run-time loading of libraries by their Windows file names ("yyz32.dll" finds yyz32.dll.so).
#include <dirent.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "codepage.h"
#include "pathmap.h"
#include "winbase.h"

namespace winapi {
namespace {

struct Module {
  std::string unix_path;
  std::string file_name;  // Unix file name, for lookups by name
  long references = 0;    // LoadLibraryA calls not yet matched by FreeLibrary
};

std::mutex module_lock;
std::map<void*, Module> modules;  // by dlopen handle, which is the HMODULE

// Names under which programs reach the system libraries; all of them are this library.
const char* const kSystemLibraries[] = {"kernel32", "user32", "advapi32", "ole32", "shell32", "gdi32",
                                        "comctl32", "comdlg32", "shlwapi", "oleaut32", "version", "ntdll"};

std::string executable_path() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The path the program was started by, as execve received it, made absolute against the folder
// it was started in; a link is not followed. Empty when that path no longer names this program.
std::string started_path() {
  auto* given = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (!given || !*given) return {};
  std::string path = given;
  if (path[0] != '/') {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return {};
    path = std::string(cwd) + (cwd[1] ? "/" : "") + path;
  }
  struct stat started, running;
  if (stat(path.c_str(), &started) != 0 || stat("/proc/self/exe", &running) != 0 ||
      started.st_dev != running.st_dev || started.st_ino != running.st_ino)
    return {};
  return path;
}

// Taken when the library is loaded, before the program can change its folder.
const std::string started_by = started_path();

// The main module's name as Windows gives it: the path the program was run as (a link in the
// start folder names the link, not its target), else the executable itself.
std::string main_module_windows_path() {
  if (started_by.empty()) return unix_to_windows(executable_path());
  size_t slash = started_by.rfind('/');
  std::string folder = unix_to_windows(slash == 0 ? "/" : started_by.substr(0, slash));
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder + utf8_to_ansi(started_by.substr(slash + 1));
}

void* main_handle() {
  static void* handle = dlopen(nullptr, RTLD_NOW);
  return handle;
}

std::string self_path() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&LoadLibraryA), &info) && info.dli_fname) return info.dli_fname;
  return {};
}

// The requested file name in Windows form: ".dll" added when there is no extension, a final
// dot meaning "no extension" dropped.
std::u16string normalised_name(std::u16string name) {
  if (!name.empty() && name.back() == u'.') {
    name.pop_back();
  } else if (name.find(u'.') == std::u16string::npos) {
    name += u".dll";
  }
  return name;
}

bool is_system_library(const std::u16string& name) {
  std::string utf8 = utf16_to_utf8(name);
  for (const char* system : kSystemLibraries) {
    std::string dll = std::string(system) + ".dll";
    if (names_equal_ignoring_case(utf8, dll)) return true;
  }
  return false;
}

bool name_matches(std::string_view file_name, const std::string& wanted) {
  if (names_equal_ignoring_case(file_name, wanted)) return true;
  return file_name.size() > 3 && file_name.substr(file_name.size() - 3) == ".so" &&
         names_equal_ignoring_case(file_name.substr(0, file_name.size() - 3), wanted);
}

// Files of folder that answer to wanted: the name itself first, then the name plus ".so".
std::vector<std::string> candidates_in(const std::string& folder, const std::string& wanted) {
  std::vector<std::string> exact, with_suffix;
  DIR* d = opendir(folder.c_str());
  if (!d) return {};
  while (dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (names_equal_ignoring_case(name, wanted))
      exact.push_back(folder + "/" + e->d_name);
    else if (name_matches(name, wanted))
      with_suffix.push_back(folder + "/" + e->d_name);
  }
  closedir(d);
  exact.insert(exact.end(), with_suffix.begin(), with_suffix.end());
  return exact;
}

std::vector<std::string> search_folders() {
  std::vector<std::string> folders;
  std::string exe_folder = folder_of(executable_path());
  folders.push_back(exe_folder);
  std::string unix;
  DWORD error = 0;
  if (windows_to_unix(current_directory(), unix, error)) folders.push_back(unix);
  if (windows_to_unix("C:\\windows\\system32", unix, error)) folders.push_back(unix);
  const char* list = getenv("LQR_DLLPATH");
  std::string paths = list && *list ? list : exe_folder + "/../lib/lqr";
  size_t i = 0;
  while (i <= paths.size()) {
    size_t j = paths.find(':', i);
    if (j == std::string::npos) j = paths.size();
    if (j > i) folders.push_back(paths.substr(i, j - i));
    i = j + 1;
  }
  return folders;
}

HMODULE load(const std::string& unix_path) {
  void* handle = dlopen(unix_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  std::lock_guard<std::mutex> lock(module_lock);
  Module& module = modules[handle];
  if (module.unix_path.empty()) {
    module.unix_path = unix_path;
    module.file_name = unix_path.substr(unix_path.rfind('/') + 1);
  }
  ++module.references;
  return reinterpret_cast<HMODULE>(handle);
}

HMODULE loaded_by_name(const std::string& wanted, bool add_reference) {
  std::lock_guard<std::mutex> lock(module_lock);
  for (auto& [handle, module] : modules) {
    if (module.references > 0 && name_matches(module.file_name, wanted)) {
      if (add_reference) {
        dlopen(module.unix_path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        ++module.references;
      }
      return reinterpret_cast<HMODULE>(handle);
    }
  }
  return nullptr;
}

bool known(void* handle, std::string* path) {
  if (handle == main_handle()) {
    if (path) *path = executable_path();
    return true;
  }
  std::lock_guard<std::mutex> lock(module_lock);
  auto it = modules.find(handle);
  if (it == modules.end() || it->second.references <= 0) return false;
  if (path) *path = it->second.unix_path;
  return true;
}

}  // namespace
}  // namespace winapi

using namespace winapi;

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
  if (!lpLibFileName || !*lpLibFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string request = ansi_to_utf16(lpLibFileName);
  size_t sep = request.find_last_of(u"\\/");
  bool explicit_path = sep != std::u16string::npos || (request.size() >= 2 && request[1] == u':');
  size_t name_start = sep != std::u16string::npos ? sep + 1 : (explicit_path ? 2 : 0);
  std::u16string name = normalised_name(request.substr(name_start));
  std::string wanted = utf16_to_utf8(name);

  if (!explicit_path && is_system_library(name)) {
    HMODULE self = load(self_path());
    if (self) return self;
  }
  std::vector<std::string> folders;
  if (explicit_path) {
    ResolvedPath folder;
    DWORD error = 0;
    std::u16string folder_part = request.substr(0, name_start);
    if (folder_part.empty() || folder_part.back() == u':') folder_part += u'.';
    if (!resolve_path_w(folder_part, folder, error)) {
      SetLastError(error);
      return nullptr;
    }
    if (!folder.exists) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    folders.push_back(folder.unix);
  } else {
    if (HMODULE loaded = loaded_by_name(wanted, true)) return loaded;
    folders = search_folders();
  }
  DWORD error = ERROR_MOD_NOT_FOUND;
  for (const auto& folder : folders) {
    for (const auto& candidate : candidates_in(folder, wanted)) {
      struct stat st;
      if (stat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      if (HMODULE module = load(candidate)) return module;
      error = ERROR_BAD_EXE_FORMAT;  // e.g. a Windows-format file of that name: keep looking
    }
  }
  SetLastError(error);
  return nullptr;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  void* handle = hModule ? reinterpret_cast<void*>(hModule) : main_handle();
  if (!known(handle, nullptr)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (!lpProcName || (reinterpret_cast<uintptr_t>(lpProcName) >> 16) == 0) {
    SetLastError(ERROR_PROC_NOT_FOUND);  // exports by ordinal do not exist here
    return nullptr;
  }
  void* symbol = dlsym(handle, lpProcName);
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  void* handle = reinterpret_cast<void*>(hLibModule);
  {
    std::lock_guard<std::mutex> lock(module_lock);
    auto it = modules.find(handle);
    if (it == modules.end() || it->second.references <= 0) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return FALSE;
    }
    if (--it->second.references == 0) modules.erase(it);
  }
  dlclose(handle);
  return TRUE;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  if (!lpModuleName) return reinterpret_cast<HMODULE>(main_handle());
  std::u16string request = ansi_to_utf16(lpModuleName);
  size_t sep = request.find_last_of(u"\\/");
  std::u16string name = normalised_name(sep == std::u16string::npos ? request : request.substr(sep + 1));
  if (HMODULE loaded = loaded_by_name(utf16_to_utf8(name), false)) return loaded;
  if (is_system_library(name)) {
    // The system libraries are always there: this library, held for the life of the process.
    static HMODULE self = load(self_path());
    if (self) return self;
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  std::string unix_path;
  void* handle = hModule ? reinterpret_cast<void*>(hModule) : main_handle();
  if (!known(handle, &unix_path)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  std::string path = handle == main_handle() ? main_module_windows_path() : unix_to_windows(unix_path);
  if (!lpFilename || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() >= nSize) {
    // Truncated and terminated, as Windows does.
    std::memcpy(lpFilename, path.data(), nSize - 1);
    lpFilename[nSize - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  std::memcpy(lpFilename, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}
