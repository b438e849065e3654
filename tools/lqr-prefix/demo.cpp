// lqr-prefix demo: a demo installation of the product in the prefix, where the updater's
// discovery finds it, and the start folder c:\Patchkit holding the update package LQRPack.yz1
// and the updater itself (a link to the built program). Prints one line per folder or file it
// made. Running it again renews everything: the installation is the old release again.
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "commands.h"
#include "demo.h"
#include "atomicfile.h"
#include "shortcut.h"
#include "strutils.h"
#include "sysutils.h"

namespace lqr_prefix {
namespace demo {

void report(const std::string& what, const std::string& path) {
  std::printf("%s %s\n", what.c_str(), to_utf8(path).c_str());
}

bool make_folder(const std::string& path, bool quiet) {
  for (size_t i = 3; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '\\') continue;
    std::string part = path.substr(0, i);
    DWORD attributes = GetFileAttributesA(part.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (!CreateDirectoryA(part.c_str(), nullptr)) return false;
    if (!quiet) report("folder", part);
  }
  return true;
}

void write_file(const std::string& path, const std::string& bytes, bool quiet) {
  size_t slash = path.rfind('\\');
  if (slash != std::string::npos && slash > 2 && !make_folder(path.substr(0, slash), quiet)) {
    DWORD error = GetLastError();
    throw EFCreateError("Cannot create file \"" + path + "\". " + SysErrorMessage(error));
  }
  WriteFileAtomically(path, bytes);
  if (!quiet) report("file", path);
}

}  // namespace demo

namespace {

using namespace demo;

const char* const kInstallFolder = "c:\\Program Files\\Norvane\\LQRay3.0";
const char* const kStartFolder = "c:\\Patchkit";
const char* const kUpdaterName = "lqr-updater";
const char* const kShortcutFolder = "Lumo-Q-Ray 3.0";
const char* const kDefaultCommonPrograms = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";

std::string common_programs() {
  HKEY key = nullptr;
  std::string folder = kDefaultCommonPrograms;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return folder;
  char value[MAX_PATH] = {};
  DWORD type = 0, size = sizeof value - 1;
  if (RegQueryValueExA(key, "Common Programs", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
          ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && value[0])
    folder = value;
  RegCloseKey(key);
  return folder;
}

// The product's Start-menu entry as the old release installed it, where the updater looks for
// it; a manual link that an earlier update made goes, so the entry is the old one again.
bool write_start_menu_links(const std::string& menu) {
  if (!make_folder(menu)) return false;
  // "Lumo-Q-Ray 取扱説明書.lnk" in code page 932.
  for (const char* made_by_update : {"Lumo-Q-Ray Manual.lnk", "Lumo-Q-Ray \x8E\xE6\x88\xB5\x90\xE0\x96\xBE\x8F\x91.lnk"})
    DeleteFileA((menu + "\\" + made_by_update).c_str());
  // The product's shortcut and the old help shortcut that a full update replaces.
  const std::string install = kInstallFolder;
  const struct {
    const char* name;
    std::string target;
  } links[] = {{"Lumo-Q-Ray Ver3.0.lnk", install + "\\LQRay.exe"},
               {"Lumo-Q-Ray Help.lnk", install + "\\Help\\LQRay.htm"}};
  for (const auto& link : links) {
    Shortcut fields;
    fields.target = widen(to_utf8(link.target));
    fields.work_dir = widen(to_utf8(install));
    std::string file = menu + "\\" + link.name;
    HRESULT hr = write_shortcut(widen(to_utf8(file)), fields);
    if (FAILED(hr)) {
      SetLastError((hr & 0xFFFF0000) == 0x80070000 ? static_cast<DWORD>(hr & 0xFFFF) : ERROR_GEN_FAILURE);
      return false;
    }
    report("link", file);
  }
  return true;
}

// Files an update may have added, and its working folder, go: the installation is the old
// release again.
void remove_update_leftovers(const std::vector<DemoFile>& installed) {
  std::set<std::string> old_names;
  for (const DemoFile& f : installed) old_names.insert(f.name);
  for (const DemoFile& f : package_files()) {
    if (old_names.count(f.name) || f.name == "System.ini") continue;
    std::string path = std::string(kInstallFolder) + "\\" + f.name;
    if (DeleteFileA(path.c_str())) report("removed", path);
  }
}

// The updater in its start folder, as a user starts it from there: a link to the program built
// beside this one. Its module name is then the link's path, so it finds the package beside it.
bool link_updater(const std::string& start_folder) {
  char self[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  if (n == 0 || n >= sizeof self) return false;
  std::string own = self;
  std::string target_windows = own.substr(0, own.rfind('\\') + 1) + kUpdaterName;
  std::string link_windows = start_folder + "\\" + kUpdaterName;
  std::string target, link;
  if (!unix_file_name(target_windows, target) || !unix_file_name(link_windows, link)) return false;
  std::error_code ec;
  if (!std::filesystem::exists(target, ec)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    std::fprintf(stderr, "lqr-prefix: no updater beside this program (%s)\n", target.c_str());
    return false;
  }
  std::filesystem::remove(link, ec);
  std::filesystem::create_symlink(target, link, ec);
  if (ec) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  report("link", link_windows);
  return true;
}

// Files below folder (relative names, code page) that the demo did not make: a user's own, in a
// prefix that already held an installation there. The updater's working folder and journal,
// left by an interrupted demo update, count as the demo's.
void foreign_files(const std::string& folder, const std::string& relative, const std::vector<std::string>& ours,
                   std::vector<std::string>& found) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    std::string path = relative.empty() ? name : relative + "\\" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (relative.empty() && (lstrcmpiA(name.c_str(), "LQRPack") == 0 || lstrcmpiA(name.c_str(), "~LQRUpdate") == 0))
        continue;
      foreign_files(folder + "\\" + name, path, ours, found);
      continue;
    }
    bool known = false;
    for (const std::string& o : ours) known = known || lstrcmpiA(o.c_str(), path.c_str()) == 0;
    if (!known) found.push_back(path);
  } while (FindNextFileA(find, &data));
  FindClose(find);
}

int write_demo() {
  if (!make_folder(kInstallFolder)) return fail(GetLastError());
  std::vector<DemoFile> installed = installed_files();
  for (const DemoFile& f : installed) write_file(std::string(kInstallFolder) + "\\" + f.name, f.bytes);
  remove_update_leftovers(installed);

  if (!write_start_menu_links(common_programs() + "\\" + kShortcutFolder)) return fail(GetLastError());

  if (!make_folder(kStartFolder)) return fail(GetLastError());
  if (!make_package(std::string(kStartFolder) + "\\LQRPack.yz1", package_files())) return fail(GetLastError());
  if (!link_updater(kStartFolder)) return fail(GetLastError());
  return 0;
}

int run_demo(const Args& args) {
  bool force = false;
  for (const std::string& a : args) {
    if (a != "--force") return usage_error("demo: unknown option '" + a + "'");
    force = true;
  }
  std::vector<std::string> ours;
  for (const DemoFile& f : installed_files()) ours.push_back(f.name);
  for (const DemoFile& f : package_files()) ours.push_back(f.name);
  std::vector<std::string> foreign;
  foreign_files(kInstallFolder, "", ours, foreign);
  if (!foreign.empty() && !force) {
    std::fprintf(stderr, "lqr-prefix: %s holds files the demo did not make; nothing was changed:\n",
                 to_utf8(kInstallFolder).c_str());
    for (const std::string& f : foreign) std::fprintf(stderr, "  %s\n", to_utf8(f).c_str());
    std::fprintf(stderr, "Give --force to write the demo there anyway (those files are left as they are).\n");
    return 1;
  }
  try {
    return write_demo();
  } catch (const Exception& e) {  // a file that could not be written, named in the message
    std::fprintf(stderr, "%s\n", to_utf8(e.Message()).c_str());
    return 1;
  }
}

const bool added = add_command({"demo", run_demo, "demo [--force]"});

}  // namespace
}  // namespace lqr_prefix
