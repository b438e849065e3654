// The prefix: its layout on first use, init settings, and the system information drawn from it.
#include <gtest/gtest.h>

#include <cstring>

#include "lqrprefix.h"
#include "scratch_prefix.h"
#include "windows.h"

namespace {

namespace fs = std::filesystem;

// The placeholders "<no key>" and "<no value>" differ from every expected value, so a failed
// EXPECT_EQ shows which step failed. Only REG_SZ values are returned.
std::string query(HKEY root, const char* key, const char* name) {
  HKEY k;
  if (RegOpenKeyExA(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return "<no key>";
  char buffer[512];
  DWORD size = sizeof buffer, type = 0;
  LONG status = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(k);
  return status == ERROR_SUCCESS && type == REG_SZ ? std::string(buffer) : "<no value>";
}

const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

std::string user_name() {
  char buffer[128];
  DWORD size = sizeof buffer;
  // On failure "<failed>" is returned, which no expected user name equals.
  return GetUserNameA(buffer, &size) ? std::string(buffer) : "<failed>";
}

TEST(Prefix, FirstUseMakesTheLayout) {
  ScratchPrefix prefix;
  const fs::path root = winapi::prefix_dir();
  EXPECT_EQ(fs::path(prefix.dir()), root);
  // c: is a link relative to dosdevices, and z: points at the Unix root; the path tests rely on
  // both.
  EXPECT_EQ("../drive_c", fs::read_symlink(root / "dosdevices" / "c:").string());
  EXPECT_EQ("/", fs::read_symlink(root / "dosdevices" / "z:").string());
  const std::string user = user_name();
  for (const char* sub : {"drive_c/windows/system32", "drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"})
    EXPECT_TRUE(fs::is_directory(root / sub)) << sub;
  for (const char* sub : {"AppData/Local", "AppData/Roaming/Microsoft/Windows/Start Menu/Programs", "Desktop"})
    EXPECT_TRUE(fs::is_directory(root / "drive_c" / "users" / user / sub)) << sub;
  EXPECT_TRUE(fs::is_regular_file(root / "drive_c/windows/win.ini"));
  // find returning 0 means the header is at the very start of the file.
  EXPECT_EQ(0u, ScratchPrefix::read(root / "system.reg").find("WINE REGISTRY Version 2\n"));

  // With no settings given, the defaults are code page 932, version win10, and the current user's
  // profile.
  EXPECT_EQ("932", query(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Nls\\CodePage", "ACP"));
  EXPECT_EQ("win10", query(HKEY_CURRENT_USER, "Software\\Wine", "Version"));
  const std::string home = "C:\\users\\" + user;
  EXPECT_EQ(home + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs",
            query(HKEY_CURRENT_USER, kShellFolders, "Programs"));
  EXPECT_EQ(home + "\\Desktop", query(HKEY_CURRENT_USER, kShellFolders, "Desktop"));
  EXPECT_EQ(home + "\\AppData\\Local", query(HKEY_CURRENT_USER, kShellFolders, "Local AppData"));
  EXPECT_EQ("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs",
            query(HKEY_LOCAL_MACHINE, kShellFolders, "Common Programs"));
}

TEST(Prefix, InitSettingsAndExistingContent) {
  ScratchPrefix prefix;
  ASSERT_TRUE(winapi::init_prefix({"hanako", "win7", 1252}));
  // Resets the remembered code page before the check, so GetACP reports the 1252 just set.
  winapi::reset_code_page_cache();
  EXPECT_EQ("hanako", user_name());
  EXPECT_EQ(1252u, GetACP());
  EXPECT_EQ("C:\\users\\hanako\\Desktop", query(HKEY_CURRENT_USER, kShellFolders, "Desktop"));
  EXPECT_TRUE(fs::is_directory(prefix.dir() / "drive_c/users/hanako/Desktop"));
  // Only the named profile: the prefix was made with the settings, not first with defaults.
  EXPECT_EQ(2, std::distance(fs::directory_iterator(prefix.dir() / "drive_c/users"), fs::directory_iterator()));

  // A second init without settings keeps what is there, values and files alike.
  ScratchPrefix::write(prefix.dir() / "drive_c/windows/win.ini", "[Intl]\r\niCountry=81\r\n");
  // Empty settings leave the user, version and code page as they are, and the win.ini written
  // above stays untouched.
  ASSERT_TRUE(winapi::init_prefix({}));
  EXPECT_EQ("hanako", user_name());
  EXPECT_EQ("win7", query(HKEY_CURRENT_USER, "Software\\Wine", "Version"));
  EXPECT_EQ("1252", query(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Nls\\CodePage", "ACP"));
  EXPECT_EQ("[Intl]\r\niCountry=81\r\n", ScratchPrefix::read(prefix.dir() / "drive_c/windows/win.ini"));

  struct Row {
    winapi::PrefixSettings settings;
    DWORD error;
  } rows[] = {{{"", "win95", 0}, ERROR_INVALID_PARAMETER},
              {{"", "", 12345}, ERROR_INVALID_PARAMETER},
              {{"", "", 1}, ERROR_INVALID_PARAMETER},
              {{"a/b", "", 0}, ERROR_INVALID_NAME},
              {{"..", "", 0}, ERROR_INVALID_NAME},
              {{"x:y", "", 0}, ERROR_INVALID_NAME}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.settings.user + "|" + row.settings.version + "|" + std::to_string(row.settings.acp));
    // Zero beforehand, so each failed init must set its own error code.
    SetLastError(0);
    EXPECT_FALSE(winapi::init_prefix(row.settings));
    EXPECT_EQ(row.error, GetLastError());
  }
  // None of the failed inits changed the stored version.
  EXPECT_EQ("win7", query(HKEY_CURRENT_USER, "Software\\Wine", "Version"));
}

// The public call that programs (lqr-prefix init) use: a new code page takes effect at once.
TEST(Prefix, InitThroughThePublicCall) {
  ScratchPrefix prefix;
  // A null pointer means default settings.
  ASSERT_TRUE(LqrInitPrefix(nullptr));
  EXPECT_EQ(932u, GetACP());
  // An empty version leaves the version unchanged, as the win10 check below shows.
  LQR_PREFIX_SETTINGS settings = {"taro", "", 1252};
  ASSERT_TRUE(LqrInitPrefix(&settings));
  EXPECT_EQ(1252u, GetACP());
  EXPECT_EQ("taro", user_name());
  EXPECT_EQ("win10", query(HKEY_CURRENT_USER, "Software\\Wine", "Version"));
  settings = {nullptr, "win95", 0};
  SetLastError(0);
  // The failed call leaves the code page as it was.
  EXPECT_FALSE(LqrInitPrefix(&settings));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_EQ(1252u, GetACP());
}

TEST(Prefix, VersionFollowsTheRegistry) {
  ScratchPrefix prefix;
  struct Row {
    const char* value;  // nullptr: no value
    DWORD major, minor, build;
    const char* service_pack;
  } rows[] = {{"winxp", 5, 1, 2600, "Service Pack 3"}, {"vista", 6, 0, 6002, "Service Pack 2"},
              {"win7", 6, 1, 7601, "Service Pack 1"},  {"win8", 6, 2, 9200, ""},
              {"WIN81", 6, 3, 9600, ""},               {"win10", 10, 0, 19045, ""},
              {"nonsense", 10, 0, 19045, ""},          {nullptr, 10, 0, 19045, ""}};
  // Created, or opened if present, so each row can set or delete Version directly.
  HKEY wine;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                           &wine, nullptr));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value ? row.value : "(none)");
    if (row.value)
      RegSetValueExA(wine, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(row.value),
                     static_cast<DWORD>(std::strlen(row.value) + 1));
    else
      RegDeleteValueA(wine, "Version");
    OSVERSIONINFOA info;
    // Filled with 0xCC so any field the call leaves unset fails its check.
    std::memset(&info, 0xCC, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(row.major, info.dwMajorVersion);
    EXPECT_EQ(row.minor, info.dwMinorVersion);
    EXPECT_EQ(row.build, info.dwBuildNumber);
    EXPECT_EQ(static_cast<DWORD>(VER_PLATFORM_WIN32_NT), info.dwPlatformId);
    EXPECT_STREQ(row.service_pack, info.szCSDVersion);
  }
  RegCloseKey(wine);
  OSVERSIONINFOA info{};
  // 100 bytes is smaller than sizeof(OSVERSIONINFOA), 148 bytes, so the call fails with
  // ERROR_INSUFFICIENT_BUFFER.
  info.dwOSVersionInfoSize = 100;
  SetLastError(0);
  EXPECT_FALSE(GetVersionExA(&info));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
}

TEST(Prefix, UserNameBufferProtocol) {
  ScratchPrefix prefix;
  ASSERT_TRUE(winapi::init_prefix({"taro", "", 0}));
  char buffer[8];
  DWORD size = 4;
  SetLastError(0);
  // "taro" plus the terminator needs 5 bytes. The call fails with size 4 and writes the 5 needed
  // back into size.
  EXPECT_FALSE(GetUserNameA(buffer, &size));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  EXPECT_EQ(5u, size);
  // The same size now succeeds. On success it is again 5, still counting the terminator.
  EXPECT_TRUE(GetUserNameA(buffer, &size));
  EXPECT_STREQ("taro", buffer);
  EXPECT_EQ(5u, size);

  // A Japanese profile name: a UTF-8 folder on disk, CP932 through the API.
  ASSERT_TRUE(winapi::init_prefix({"\xe5\xa4\xaa\xe9\x83\x8e", "", 0}));
  EXPECT_TRUE(std::filesystem::is_directory(prefix.dir() / "drive_c/users/\xe5\xa4\xaa\xe9\x83\x8e/Desktop"));
  EXPECT_EQ("\x91\xbe\x98\x59", user_name());
}

}  // namespace
