// lqr-prefix path -u WINPATH | path -w UNIXPATH
#include <cstdio>
#include <filesystem>
#include <functional>

#include "commands.h"
#include "lqrprefix.h"

namespace lqr_prefix {

bool path_from_call(std::string& out, const std::function<DWORD(LPSTR, DWORD)>& call) {
  std::string buffer(MAX_PATH, '\0');
  for (;;) {
    DWORD n = call(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return false;
    if (n < buffer.size()) {
      out.assign(buffer.data(), n);
      return true;
    }
    buffer.assign(n, '\0');  // too small: n is the size needed
  }
}

bool unix_file_name(const std::string& windows_path, std::string& out) {
  return path_from_call(out, [&](LPSTR buffer, DWORD size) {
    return LqrGetUnixFileNameA(windows_path.c_str(), buffer, size);
  });
}

namespace {

int run_path(const Args& args) {
  if (args.size() != 2) return usage_error("path takes -u WINPATH or -w UNIXPATH");
  if (args[0] == "-u") {
    std::string unix_path;
    if (!unix_file_name(to_ansi(args[1]), unix_path)) return fail(GetLastError());
    std::printf("%s\n", unix_path.c_str());
    return 0;
  }
  if (args[0] == "-w") {
    if (args[1].empty()) return usage_error("path -w: the Unix path is empty");
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(args[1], ec);
    if (ec) return fail(ERROR_PATH_NOT_FOUND);
    std::string unix_path = p.lexically_normal().string(), windows_path;
    if (!path_from_call(windows_path, [&](LPSTR buffer, DWORD size) {
          return LqrGetDosFileNameA(unix_path.c_str(), buffer, size);
        }))
      return fail(GetLastError());
    std::printf("%s\n", to_utf8(windows_path).c_str());
    return 0;
  }
  return usage_error("path: unknown option '" + args[0] + "'");
}

const bool added = add_command({"path", run_path, "path -u WINPATH | path -w UNIXPATH"});

}  // namespace
}  // namespace lqr_prefix
