// lqr-prefix link: makes a shell link (.lnk) in the prefix, or shows one field per line.
//   link create LINK TARGET [--workdir D] [--args A] [--icon FILE,N] [--show N] [--hotkey K]
//   link show LINK
// Paths are Windows paths of the prefix. K is a number (0x0241) or keys joined by "+"
// (Ctrl+Alt+A, Shift+F5).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands.h"
#include "shortcut.h"
#include "shobjidl.h"

namespace lqr_prefix {
namespace {

// strtol with base 0 reads "0x" as hex, a leading 0 as octal and the rest as decimal, and the
// whole text must be used: "0x0241" gives 577, "12a" fails. Empty text is refused first, because
// strtol would stop at its terminator and report 0 as a success.
bool parse_number(const std::string& text, long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtol(text.c_str(), &end, 0);
  return *end == '\0';
}

// A plain number is taken as the whole hot key. Otherwise the text splits at each "+": every part
// before the last must be a modifier, the last is the key, and the modifiers go in the high byte.
// "Ctrl+Alt+A" gives HOTKEYF_CONTROL|HOTKEYF_ALT (0x06) over 'A' (0x41), so 0x0641; "Shift+F5"
// gives 0x0174.
bool parse_hot_key(const std::string& text, WORD& out) {
  long number = 0;
  if (parse_number(text, number)) {
    if (number < 0 || number > 0xFFFF) return false;
    out = static_cast<WORD>(number);
    return true;
  }
  WORD modifiers = 0, key = 0;
  size_t start = 0;
  for (;;) {
    size_t plus = text.find('+', start);
    std::string part = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    // Upper case lets "ctrl" match and turns a letter key into its virtual-key code, which for
    // letters is the upper-case ASCII code.
    for (char& c : part) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (plus != std::string::npos) {
      if (part == "SHIFT") modifiers |= HOTKEYF_SHIFT;
      else if (part == "CTRL") modifiers |= HOTKEYF_CONTROL;
      else if (part == "ALT") modifiers |= HOTKEYF_ALT;
      else return false;
      start = plus + 1;
      continue;
    }
    // Digits and letters are their own virtual-key codes; anything else is refused, including the
    // empty part left by a trailing "+".
    if (part.size() == 1 && std::isalnum(static_cast<unsigned char>(part[0]))) {
      key = static_cast<WORD>(part[0]);
    } else if (part.size() >= 2 && part[0] == 'F' && parse_number(part.substr(1), number) && number >= 1 &&
               number <= 24) {
      key = static_cast<WORD>(0x6F + number);  // F1 is 0x70
    } else {
      return false;
    }
    out = static_cast<WORD>(modifiers << 8 | key);
    return true;
  }
}

// Reverses parse_hot_key for display: the number, then names in the fixed order Ctrl, Shift, Alt,
// so 0x0641 prints "0x0641 (Ctrl+Alt+A)". A key outside digits, letters and F1 to F24 appears as
// its code, so 0x0020 prints "0x0020 (0x20)".
std::string hot_key_text(WORD hot_key) {
  if (hot_key == 0) return "0";
  char number[16];
  std::snprintf(number, sizeof number, "0x%04X", hot_key);
  std::string names;
  BYTE modifiers = HIBYTE(hot_key), key = LOBYTE(hot_key);
  if (modifiers & HOTKEYF_CONTROL) names += "Ctrl+";
  if (modifiers & HOTKEYF_SHIFT) names += "Shift+";
  if (modifiers & HOTKEYF_ALT) names += "Alt+";
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
    names += static_cast<char>(key);
  } else if (key >= 0x70 && key <= 0x87) {
    names += "F" + std::to_string(key - 0x6F);
  } else {
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", key);
    names += code;
  }
  return std::string(number) + " (" + names + ")";
}

// A failure that wraps a Win32 code, such as 0x80070002, goes to fail with its low 16 bits (here
// 2), so the system's message for that code is printed.
int report(HRESULT hr) {
  // The status of a Windows error carries its code; others are shown as they are.
  if ((hr & 0xFFFF0000) == 0x80070000) return fail(static_cast<DWORD>(hr & 0xFFFF));
  std::fprintf(stderr, "shell link error 0x%08X\n", static_cast<unsigned>(hr));
  return 1;
}

int create(const Args& args) {
  if (args.size() < 3) return usage_error("link create needs LINK and TARGET");
  Shortcut fields;
  fields.target = widen(args[2]);
  // Options come in pairs after LINK and TARGET; an option given twice keeps its last value.
  for (size_t i = 3; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return usage_error(args[i] + " needs a value");
    const std::string& option = args[i];
    const std::string& value = args[i + 1];
    long number = 0;
    if (option == "--workdir") {
      fields.work_dir = widen(value);
    } else if (option == "--args") {
      fields.arguments = widen(value);
    } else if (option == "--icon") {
      // The last comma splits, so "C:\a,b\app.exe,2" gives the path "C:\a,b\app.exe" and index 2;
      // with no comma the whole value is the path and the index keeps its default.
      size_t comma = value.rfind(',');
      fields.icon_path = widen(value.substr(0, comma));
      if (comma != std::string::npos) {
        if (!parse_number(value.substr(comma + 1), number)) return usage_error("--icon takes FILE,N");
        fields.icon_index = static_cast<int>(number);
      }
    } else if (option == "--show") {
      if (!parse_number(value, number)) return usage_error("--show takes a number");
      fields.show_command = static_cast<int>(number);
    } else if (option == "--hotkey") {
      if (!parse_hot_key(value, fields.hot_key)) return usage_error("--hotkey takes a number or keys like Ctrl+Alt+A");
    } else {
      return usage_error("unknown option " + option);
    }
  }
  // Nothing is written until every option has parsed, so a usage error leaves no link behind.
  HRESULT hr = write_shortcut(widen(args[1]), fields);
  return FAILED(hr) ? report(hr) : 0;
}

int show(const Args& args) {
  if (args.size() != 2) return usage_error("link show needs LINK");
  Shortcut fields;
  WIN32_FIND_DATAW facts{};
  bool has_id_list = false;
  HRESULT hr = read_shortcut(widen(args[1]), fields, facts, has_id_list);
  if (FAILED(hr)) return report(hr);
  std::printf("Target: %s\n", narrow(fields.target).c_str());
  std::printf("Working directory: %s\n", narrow(fields.work_dir).c_str());
  std::printf("Arguments: %s\n", narrow(fields.arguments).c_str());
  std::printf("Icon location: %s\n", narrow(fields.icon_path).c_str());
  std::printf("Icon index: %d\n", fields.icon_index);
  std::printf("Show command: %d\n", fields.show_command);
  std::printf("Hot key: %s\n", hot_key_text(fields.hot_key).c_str());
  std::printf("Description: %s\n", narrow(fields.description).c_str());
  std::printf("Target attributes: 0x%08X\n", static_cast<unsigned>(facts.dwFileAttributes));
  // Only the low 32 bits of the target's size are shown.
  std::printf("Target size: %u\n", static_cast<unsigned>(facts.nFileSizeLow));
  std::printf("ID list: %s\n", has_id_list ? "yes" : "no");
  return 0;
}

int run_link(const Args& args) {
  if (!args.empty() && args[0] == "create") return create(args);
  if (!args.empty() && args[0] == "show") return show(args);
  if (args.empty()) return usage_error("link needs create or show");
  return usage_error("link: unknown action '" + args[0] + "'");
}

const bool added = add_command(
    {"link", run_link,
     "link create LINK TARGET [--workdir D] [--args A] [--icon FILE,N] [--show N] [--hotkey K] | link show LINK"});

}  // namespace
}  // namespace lqr_prefix
