#include "arcargs.h"

#include <cstring>

#include <windows.h>

namespace lqr_arc {

namespace {
const char* const Commands[] = {"list", "extract", "pack", "remove", "update", "check", "sfx", "type"};

bool IsCommand(const std::string& s) {
  for (const char* c : Commands)
    if (s == c) return true;
  return false;
}

// The value of an option that takes one, from "--name=VALUE" or the next argument.
std::string TakeValue(int argc, char** argv, int& i, const std::string& name, const char* inlineValue) {
  if (inlineValue) return inlineValue;
  if (i + 1 >= argc) throw UsageError{name + " needs a value"};
  return argv[++i];
}
}  // namespace

std::string ToAnsi(const std::string& utf8) {
  if (utf8.empty()) return utf8;
  int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (wide <= 0) throw UsageError{"\"" + utf8 + "\" is not valid UTF-8"};
  std::u16string w(static_cast<size_t>(wide), u'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                      reinterpret_cast<LPWSTR>(w.data()), wide);
  BOOL usedDefault = FALSE;
  int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, reinterpret_cast<LPCWSTR>(w.data()), wide, nullptr, 0,
                              nullptr, &usedDefault);
  if (n <= 0 || usedDefault) throw UsageError{"\"" + utf8 + "\" cannot be written in the system's code page"};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, reinterpret_cast<LPCWSTR>(w.data()), wide, out.data(), n, nullptr,
                      nullptr);
  return out;
}

std::string ToUtf8(const std::string& ansi) {
  if (ansi.empty()) return ansi;
  int wide = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  if (wide <= 0) return ansi;
  std::u16string w(static_cast<size_t>(wide), u'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), reinterpret_cast<LPWSTR>(w.data()), wide);
  int n = WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<LPCWSTR>(w.data()), wide, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return ansi;
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<LPCWSTR>(w.data()), wide, out.data(), n, nullptr, nullptr);
  return out;
}

std::string WindowsPath(const std::string& utf8) {
  std::string path = ToAnsi(utf8);
  if (path.empty() || path[0] != '/') return path;
  // Converted after the code page, so that no trail byte is mistaken for a separator.
  std::string out = "Z:";
  for (char c : path) out += c == '/' ? '\\' : c;
  return out;
}

Request ParseArgs(int argc, char** argv, bool& help) {
  Request r;
  help = false;
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      positional.push_back(arg);
      continue;
    }
    std::string name = arg;
    const char* inlineValue = nullptr;
    size_t eq = arg.find('=');
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      inlineValue = argv[i] + eq + 1;
    }
    if (name == "--") {
      optionsEnded = true;
    } else if (name == "--help" || name == "-h") {
      help = true;
      return r;
    } else if (name == "-C") {
      r.BaseFolder = TakeValue(argc, argv, i, name, nullptr);
    } else if (name == "--type") {
      r.Type = TakeValue(argc, argv, i, name, inlineValue);
    } else if (name == "--password") {
      r.Password = TakeValue(argc, argv, i, name, inlineValue);
      r.HasPassword = true;
    } else if (name == "--user-options") {
      r.UserOptions = TakeValue(argc, argv, i, name, inlineValue);
      r.HasUserOptions = true;
    } else if (name == "--option") {
      std::string o = TakeValue(argc, argv, i, name, inlineValue);
      size_t at = o.find('=');
      if (at == std::string::npos || at == 0) throw UsageError{"--option needs NAME=VALUE, not \"" + o + "\""};
      r.Options.emplace_back(o.substr(0, at), o.substr(at + 1));
    } else if (name == "--verbose" && !inlineValue) {
      r.Verbose = true;
    } else if (name == "--progress" && !inlineValue) {
      r.Progress = true;
    } else {
      throw UsageError{"unknown option \"" + arg + "\""};
    }
  }
  if (positional.empty()) throw UsageError{"no command given"};
  if (!IsCommand(positional[0])) throw UsageError{"unknown command \"" + positional[0] + "\""};
  if (positional.size() < 2) throw UsageError{positional[0] + " needs an archive"};
  r.Command = positional[0];
  r.Archive = WindowsPath(positional[1]);
  for (size_t k = 2; k < positional.size(); ++k) r.Files.push_back(WindowsPath(positional[k]));
  if (!r.BaseFolder.empty()) r.BaseFolder = WindowsPath(r.BaseFolder);
  if (r.HasPassword) r.Password = ToAnsi(r.Password);
  if (r.HasUserOptions) r.UserOptions = ToAnsi(r.UserOptions);
  for (auto& [n, v] : r.Options) v = ToAnsi(v);
  return r;
}

}  // namespace lqr_arc
