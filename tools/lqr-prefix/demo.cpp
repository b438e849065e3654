// lqr-prefix demo: a demo installation of the product in the prefix, where the updater's
// discovery finds it, and an empty start folder c:\Patchkit for the updater. Prints one line
// per folder or file it made. Running it again renews the files.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"

namespace lqr_prefix {
namespace {

const char* const kInstallFolder = "c:\\Program Files\\Norvane\\LQRay3.0";
const char* const kStartFolder = "c:\\Patchkit";
const char* const kShortcutFolder = "Lumo-Q-Ray 3.0";
const char* const kDefaultCommonPrograms = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
// A release the updater updates (its main executable's checksum).
constexpr unsigned kDemoReleaseSum = 0x15E1;

void report(const std::string& what, const std::string& path) {
  std::printf("%s %s\n", what.c_str(), to_utf8(path).c_str());
}

// Creates the folder and its missing parents; false with the error code set when it cannot.
bool make_folder(const std::string& path) {
  for (size_t i = 3; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '\\') continue;
    std::string part = path.substr(0, i);
    DWORD attributes = GetFileAttributesA(part.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (!CreateDirectoryA(part.c_str(), nullptr)) return false;
    report("folder", part);
  }
  return true;
}

// Writes a temporary file beside the target and renames it over the target.
bool write_file(const std::string& path, const std::string& bytes) {
  std::string temporary = path + ".lqr-new";
  HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = bytes.empty() || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                              written == bytes.size());
  DWORD error = GetLastError();
  if (!CloseHandle(file)) ok = false;
  if (ok && MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    report("file", path);
    return true;
  }
  if (ok) error = GetLastError();
  DeleteFileA(temporary.c_str());
  SetLastError(error);
  return false;
}

// A stand-in executable whose bytes sum (0xFF bytes left out, as the updater counts) to sum.
std::string executable(const std::string& banner, unsigned sum) {
  std::string bytes = "MZ";
  bytes.resize(0x40, '\0');
  bytes += banner + "\r\n$";
  bytes.resize(0x100, '\0');
  unsigned total = 0;
  for (unsigned char c : bytes)
    if (c != 0xFF) total += c;
  if (total > sum) return "";
  unsigned rest = sum - total;
  for (; rest >= 0xFE; rest -= 0xFE) bytes += '\xFE';
  if (rest) bytes += static_cast<char>(rest);
  return bytes;
}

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

struct DemoFile {
  const char* name;
  std::string bytes;
};

std::vector<DemoFile> installation_files() {
  std::string lqray = executable("Lumo-Q-Ray 3.0 rev 0.2 (demo)", kDemoReleaseSum);
  std::string converter = executable("LQR2DCM 1.2 (demo)", 0x2000);
  auto language = [](const std::string& name, const std::string& title) {
    return "[Language]\r\nName=" + name + "\r\n[Text]\r\nTitle=Lumo-Q-Ray\r\nOpen=" + title + "\r\n";
  };
  return {
      {"LQRay.exe", lqray},
      {"LQR2DCM.exe", converter},
      {"English.ini", language("English", "Open")},
      // "日本語" and "開く" in code page 932.
      {"Japanese.ini", language("\x93\xFA\x96\x7B\x8C\xEA", "\x8A\x4A\x82\xAD")},
      {"Italiano.ini", language("Italiano", "Apri")},
      {"Francais.ini", language("Francais", "Ouvrir")},
      {"Spanish.ini", language("Espanol", "Abrir")},
      {"Cesky.ini", language("Cesky", "Otevrit")},
      {"Language.ini",
       "[Language]\r\nCount=6\r\nDefault=English.ini\r\n1=English.ini\r\n2=Japanese.ini\r\n3=Italiano.ini\r\n"
       "4=Francais.ini\r\n5=Spanish.ini\r\n6=Cesky.ini\r\n"},
      {"Device.ini", "[Device]\r\nCount=1\r\nDevice1=LQ-R300\r\n[LQ-R300]\r\nPort=USB\r\nTimeout=3000\r\n"},
      {"Section.ini", "[Section]\r\nCount=2\r\nSection1=Chest\r\nSection2=Extremity\r\n"},
      {"System.ini",
       "[Option]\r\nVersion=Version 3.0 rev 0.2\r\nNORVANE=1\r\n[Window]\r\nLeft=120\r\nTop=80\r\n"},
      {"LQRay.ini", "[Option]\r\nVersion=Version 3.0 rev 0.2\r\nLanguage=English.ini\r\n"},
  };
}

int run_demo(const Args& args) {
  if (!args.empty()) return usage_error();
  if (!make_folder(kInstallFolder)) return fail(GetLastError());
  for (const DemoFile& f : installation_files())
    if (!write_file(std::string(kInstallFolder) + "\\" + f.name, f.bytes)) return fail(GetLastError());

  // The product's own Start-menu entry, where the updater looks for it.
  std::string menu = common_programs() + "\\" + kShortcutFolder;
  if (!make_folder(menu)) return fail(GetLastError());
  // Placeholders until the shortcut writer exists: the updater only looks for the names.
  for (const char* link : {"Lumo-Q-Ray Ver3.0.lnk", "Lumo-Q-Ray Help.lnk"})
    if (!write_file(menu + "\\" + link, "")) return fail(GetLastError());

  if (!make_folder(kStartFolder)) return fail(GetLastError());
  return 0;
}

const bool added = add_command({"demo", run_demo, "demo"});

}  // namespace
}  // namespace lqr_prefix
