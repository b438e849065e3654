// GetVersionExA: the Windows version the prefix is configured to be (HKCU\Software\Wine "Version").
#include <cstring>

#include "registry.h"
#include "winbase.h"

namespace {

// One selectable version: its registry name, version numbers, build, service pack text and service
// pack major number.
struct WindowsVersion {
  const char16_t* name;
  DWORD major, minor, build;
  const char* service_pack;
  WORD sp_major;
};

const WindowsVersion kVersions[] = {
    {u"WINXP", 5, 1, 2600, "Service Pack 3", 3}, {u"VISTA", 6, 0, 6002, "Service Pack 2", 2},
    {u"WIN7", 6, 1, 7601, "Service Pack 1", 1},  {u"WIN8", 6, 2, 9200, "", 0},
    {u"WIN81", 6, 3, 9600, "", 0},               {u"WIN10", 10, 0, 19045, "", 0},
};

const WindowsVersion& configured_version() {
  // Compares the value after reg::fold with each table name. An unset or unmatched value falls
  // through to the last entry.
  auto value = winapi::reg::read_string(winapi::reg::Hive::user, u"Software\\Wine", u"Version");
  if (value) {
    std::u16string folded = winapi::reg::fold(*value);
    for (const auto& v : kVersions)
      if (folded == v.name) return v;
  }
  return kVersions[5];  // win10
}

}  // namespace

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
  // 148 bytes, or 156 for the extended record (service pack numbers, suite, product type).
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD size = info->dwOSVersionInfoSize;
  // Only the two record sizes are accepted. Any other size fails with ERROR_INSUFFICIENT_BUFFER
  // before anything is written.
  if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOA) + 8) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const WindowsVersion& v = configured_version();
  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwBuildNumber = v.build;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  // Clearing the field first leaves zeros after strcpy's terminator up to the field's end.
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  std::strcpy(info->szCSDVersion, v.service_pack);
  if (size > sizeof(OSVERSIONINFOA)) {
    // The extended fields follow the basic record: three WORDs at offsets 0, 2 and 4, then the
    // product type byte and a reserved byte.
    auto* ext = reinterpret_cast<BYTE*>(info) + sizeof(OSVERSIONINFOA);
    const WORD words[3] = {v.sp_major, 0, 0x0100};  // service pack major, minor, suite: single user
    std::memcpy(ext, words, sizeof words);
    ext[6] = 1;  // VER_NT_WORKSTATION
    ext[7] = 0;
  }
  return TRUE;
}
