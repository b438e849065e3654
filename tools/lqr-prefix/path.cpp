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

// The Windows path (ANSI) of a Unix path, made absolute against the current folder first.
bool windows_file_name(const std::string& path, std::string& out) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  if (ec || path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  std::string unix_path = p.lexically_normal().string();
  return path_from_call(out, [&](LPSTR buffer, DWORD size) { return LqrGetDosFileNameA(unix_path.c_str(), buffer, size); });
}

// One path converted and printed; false (the message printed) when it cannot be.
bool convert_one(bool to_unix, const std::string& path) {
  std::string out;
  bool done = to_unix ? unix_file_name(to_ansi(path), out) : windows_file_name(path, out);
  if (!done) {
    fail(GetLastError());
    return false;
  }
  std::printf("%s\n", to_unix ? out.c_str() : to_utf8(out).c_str());
  return true;
}

// As winepath: -u/--unix (the default) or -w/--windows, then one or more paths, one line each.
int run_path(const Args& args) {
  bool to_unix = true;
  size_t first = 0;
  if (!args.empty() && (args[0] == "-u" || args[0] == "--unix")) {
    first = 1;
  } else if (!args.empty() && (args[0] == "-w" || args[0] == "--windows")) {
    to_unix = false;
    first = 1;
  } else if (!args.empty() && args[0].size() > 1 && args[0][0] == '-') {
    return usage_error("path: unknown option '" + args[0] + "'");
  }
  if (first >= args.size()) return usage_error("path takes -u WINPATH... or -w UNIXPATH...");
  bool all = true;
  for (size_t i = first; i < args.size(); ++i) all = convert_one(to_unix, args[i]) && all;
  return all ? 0 : 1;
}

const bool added = add_command({"path", run_path, "path [-u|--unix] WINPATH... | path -w|--windows UNIXPATH..."});

}  // namespace
}  // namespace lqr_prefix
