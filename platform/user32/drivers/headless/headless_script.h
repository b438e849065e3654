// The user's actions for the headless driver, read once from LQR_UI_SCRIPT.
#pragma once
#include <deque>
#include <string>

namespace winapi::user32::headless {

enum class Verb { Set, Click, Close, Browse, BrowseSelect, BrowseOk, BrowseCancel, Password, PasswordCancel };

struct Action {
  Verb verb;
  std::string name;  // set, click, close
  std::string text;  // set, browse, browse-select, password: ANSI code page
  std::string source;  // the action as written, for diagnostics
};

// "set NAME TEXT;click NAME;close NAME;browse PATH;browse-select PATH;browse-ok;browse-cancel;
// password TEXT;password-cancel".
// Texts are literal (UTF-8 in the environment, converted to the ANSI code page); empty pieces
// are skipped; malformed pieces are reported on standard error and skipped.
std::deque<Action> parse_script(const std::string& script);

}  // namespace winapi::user32::headless
