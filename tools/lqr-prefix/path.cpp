// lqr-prefix path -u WINPATH | path -w UNIXPATH
#include <cstdio>
#include <filesystem>

#include "commands.h"
#include "pathmap.h"

namespace lqr_prefix {
namespace {

int run_path(const Args& args) {
  if (args.size() != 2) return usage_error("path takes -u WINPATH or -w UNIXPATH");
  if (args[0] == "-u") {
    std::string unix_path;
    DWORD error = ERROR_SUCCESS;
    if (!winapi::windows_to_unix(to_ansi(args[1]), unix_path, error)) return fail(error);
    std::printf("%s\n", unix_path.c_str());
    return 0;
  }
  if (args[0] == "-w") {
    if (args[1].empty()) return usage_error("path -w: the Unix path is empty");
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(args[1], ec);
    if (ec) return fail(ERROR_PATH_NOT_FOUND);
    std::printf("%s\n", to_utf8(winapi::unix_to_windows(p.lexically_normal().string())).c_str());
    return 0;
  }
  return usage_error("path: unknown option '" + args[0] + "'");
}

const bool added = add_command({"path", run_path, "path -u WINPATH | path -w UNIXPATH"});

}  // namespace
}  // namespace lqr_prefix
