// lqr-prefix init [--user NAME] [--version winxp|vista|win7|win8|win81|win10] [--acp CODEPAGE]
#include "commands.h"
#include "lqrprefix.h"

namespace lqr_prefix {
namespace {

int run_init(const Args& args) {
  std::string user, version;
  LQR_PREFIX_SETTINGS settings = {};
  for (size_t i = 0; i < args.size(); ++i) {
    // Every option takes a value, so anything left in last place without one ends here, even an
    // unknown option, before its name is looked at.
    if (i + 1 >= args.size()) return usage_error("init: " + args[i] + " needs a value");
    const std::string& value = args[i + 1];
    if (args[i] == "--user") {
      user = value;
    } else if (args[i] == "--version") {
      static const char* const kVersions[] = {"winxp", "vista", "win7", "win8", "win81", "win10"};
      bool known = false;
      for (const char* v : kVersions) known = known || value == v;
      if (!known) return usage_error("init: unknown Windows version '" + value + "'");
      version = value;
    } else if (args[i] == "--acp") {
      // Up to five digits only, so std::stoul can neither throw nor overflow UINT: "932" gives
      // 932, while "" or "123456" is refused.
      if (value.empty() || value.size() > 5 || value.find_first_not_of("0123456789") != std::string::npos)
        return usage_error("init: --acp takes a code page number, not '" + value + "'");
      settings.uAnsiCodePage = static_cast<UINT>(std::stoul(value));
    } else {
      return usage_error("init: unknown option '" + args[i] + "'");
    }
    // Skips the value just read, so with the loop's own increment each pass takes one option and
    // its value.
    ++i;
  }
  // Both pointers point into locals that outlive the LqrInitPrefix call; an option left out passes
  // an empty string, and uAnsiCodePage stays 0 without --acp.
  settings.lpszUser = user.c_str();
  settings.lpszVersion = version.c_str();
  if (!LqrInitPrefix(&settings)) return fail(GetLastError());
  return 0;
}

const bool added = add_command({"init", run_init, "init [--user NAME] [--version winxp|vista|win7|win8|win81|win10] [--acp CODEPAGE]"});

}  // namespace
}  // namespace lqr_prefix
