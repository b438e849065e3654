/*
 * Turns the lqr-arc command line into a Request. getopt_long takes the options from anywhere on
 * the line, and the words left over give the command, the archive and the file names. Arguments
 * arrive as UTF-8. Paths pass through WindowsPath, which converts them to the system code page and
 * turns absolute Unix paths into Z: paths, while the password, user options and option values are
 * only converted. Bad options, a missing command or archive, and text that cannot be converted all
 * end in UsageError; ToUtf8 converts the other way and returns its input unchanged when it fails.
 */
#include "arcargs.h"

#include <getopt.h>

#include <cstring>

#include <windows.h>

namespace lqr_arc {

namespace {
// The first positional word must be one of these.
const char* const Commands[] = {"list", "extract", "pack", "remove", "update", "check", "sfx", "type"};

bool IsCommand(const std::string& s) {
  for (const char* c : Commands)
    if (s == c) return true;
  return false;
}

}  // namespace

// Converts through UTF-16 in two passes per direction: the first call measures the size and the
// second fills the buffer. MB_ERR_INVALID_CHARS makes bad UTF-8 fail instead of being replaced.
// WC_NO_BEST_FIT_CHARS with usedDefault rejects any character that has no exact form in the code
// page. Empty input returns at once, because a length of 0 would read as failure.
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

// Uses the same two-pass conversion, but on any failure it returns the input unchanged instead of
// throwing.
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

// "/home/a/b" becomes "Z:\home\a\b". Relative paths and paths that do not start with '/' are only
// converted.
std::string WindowsPath(const std::string& utf8) {
  std::string path = ToAnsi(utf8);
  if (path.empty() || path[0] != '/') return path;
  // Converted after the code page, so that no trail byte is mistaken for a separator.
  std::string out = "Z:";
  for (char c : path) out += c == '/' ? '\\' : c;
  return out;
}

Request ParseArgs(int argc, char** argv, bool& help) {
  // The long-only codes start at 256, so they cannot clash with any single-character option.
  enum LongOnly { kType = 256, kPassword, kUserOptions, kOption, kProgress, kWindow };
  static const option kOptions[] = {
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {"overwrite", no_argument, nullptr, 'y'},
      {"verbose", no_argument, nullptr, 'v'},
      {"type", required_argument, nullptr, kType},
      {"password", required_argument, nullptr, kPassword},
      {"user-options", required_argument, nullptr, kUserOptions},
      {"option", required_argument, nullptr, kOption},
      {"progress", no_argument, nullptr, kProgress},
      {"window", no_argument, nullptr, kWindow},
      {nullptr, 0, nullptr, 0},
  };
  Request r;
  help = false;
  opterr = 0;  // our own messages, in the tool's words
  // Resetting optind lets ParseArgs scan a new argument list on every call.
  optind = 1;
  for (;;) {
    // Options may come before or after the command and its names, as GNU tools take them;
    // "--" ends them.
    int c = getopt_long(argc, argv, ":hVyvC:", kOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      // Help and version return at once, before the command and archive are checked.
      case 'h': help = true; return r;
      case 'V': r.Version = true; return r;
      case 'y': r.Overwrite = true; break;
      case 'v': r.Verbose = true; break;
      case 'C': r.BaseFolder = optarg; break;
      case kType: r.Type = optarg; break;
      case kPassword:
        r.Password = optarg;
        r.HasPassword = true;
        break;
      case kUserOptions:
        r.UserOptions = optarg;
        r.HasUserOptions = true;
        break;
      case kOption: {
        std::string o = optarg;
        size_t at = o.find('=');
        // The name may not be empty: "a=" is accepted with an empty value, but "=b" and "ab" are
        // rejected.
        if (at == std::string::npos || at == 0) throw UsageError{"--option needs NAME=VALUE, not \"" + o + "\""};
        r.Options.emplace_back(o.substr(0, at), o.substr(at + 1));
        break;
      }
      case kProgress: r.Progress = true; break;
      case kWindow: r.Window = true; break;
      case ':': throw UsageError{std::string(argv[optind - 1]) + " needs a value"};
      default: {
        std::string given = argv[optind - 1];
        // A long option given a value it does not take ("--verbose=1") is named as typed.
        if (optopt && given.rfind("--", 0) != 0) given = std::string("-") + static_cast<char>(optopt);
        throw UsageError{"unknown option \"" + given + "\""};
      }
    }
  }
  // GNU getopt_long moves non-options behind the options, so everything from optind on is
  // positional.
  std::vector<std::string> positional(argv + optind, argv + argc);
  if (positional.empty()) throw UsageError{"no command given"};
  if (!IsCommand(positional[0])) throw UsageError{"unknown command \"" + positional[0] + "\""};
  if (positional.size() < 2) throw UsageError{positional[0] + " needs an archive"};
  r.Command = positional[0];
  // Conversions run after all the usage checks, so a conversion error is raised only for an
  // otherwise valid command line.
  r.Archive = WindowsPath(positional[1]);
  for (size_t k = 2; k < positional.size(); ++k) r.Files.push_back(WindowsPath(positional[k]));
  if (!r.BaseFolder.empty()) r.BaseFolder = WindowsPath(r.BaseFolder);
  if (r.HasPassword) r.Password = ToAnsi(r.Password);
  if (r.HasUserOptions) r.UserOptions = ToAnsi(r.UserOptions);
  for (auto& [n, v] : r.Options) v = ToAnsi(v);
  return r;
}

}  // namespace lqr_arc
