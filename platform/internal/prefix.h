// The prefix: the folder holding the emulated machine ($WINEPREFIX, default ~/.wine).
#pragma once
#include <string>

namespace winapi {

struct PrefixSettings {
  std::string user;      // profile folder name under drive_c/users; empty: the Unix user
  std::string version;   // winxp, vista, win7, win8, win81, win10; empty: win10
  unsigned acp = 0;      // ANSI code page; 0: 932
};

// Unix path of the prefix, without a trailing slash. Creates the prefix on first use
// (as init_prefix with default settings would).
const std::string& prefix_dir();

// Creates or completes the prefix layout: dosdevices (c: -> ../drive_c, z: -> /), drive_c with
// windows, windows/system32, users/<user> profile folders, ProgramData Start menu, win.ini,
// and the registry values (Shell Folders, ACP, Version). Existing content is kept.
// Returns false with the Windows error code set on failure.
bool init_prefix(const PrefixSettings& settings);

// The profile user of the prefix (UTF-8): the one recorded by init_prefix, else the Unix user.
std::string profile_user();

// Drops cached prefix state (tests switch $WINEPREFIX between cases).
void reset_prefix_cache();

}  // namespace winapi
