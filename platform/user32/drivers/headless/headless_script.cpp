/*
 * Parses the automation script into a queue of Actions. parse_script cuts the text at each ';',
 * drops leading blanks and trailing line breaks, and hands each piece to parse_piece, which reads
 * the verb and checks that its argument has the expected shape. A piece it rejects is reported on
 * standard error and left out, so the actions after it still run.
 */
#include "headless_script.h"

#include <cstdio>

#include "codepage.h"

namespace winapi::user32::headless {
namespace {

// "verb rest" -> verb, rest (rest taken literally after the single separating space).
void split_first(const std::string& s, std::string& head, std::string& rest, bool& has_rest) {
  size_t space = s.find(' ');
  has_rest = space != std::string::npos;
  head = has_rest ? s.substr(0, space) : s;
  rest = has_rest ? s.substr(space + 1) : std::string();
}

bool parse_piece(const std::string& piece, Action& out) {
  std::string verb, rest;
  bool has_rest;
  split_first(piece, verb, rest, has_rest);
  out.source = piece;
  // These verbs take no argument; even one trailing space after the verb makes the piece fail.
  if (verb == "browse-cancel" || verb == "password-cancel" || verb == "browse-ok") {
    if (has_rest) return false;
    out.verb = verb == "browse-cancel" ? Verb::BrowseCancel : verb == "browse-ok" ? Verb::BrowseOk : Verb::PasswordCancel;
    return true;
  }
  if (verb == "browse" || verb == "browse-select" || verb == "password") {
    if (!has_rest) return false;
    out.verb = verb == "browse" ? Verb::Browse : verb == "browse-select" ? Verb::BrowseSelect : Verb::Password;
    // The argument arrives in UTF-8 and is stored in the program's code page.
    out.text = utf8_to_ansi(rest);
    return true;
  }
  if (verb == "click" || verb == "close") {
    // A name may not contain spaces, so "click OK " with a trailing space is rejected.
    if (rest.empty() || rest.find(' ') != std::string::npos) return false;
    out.verb = verb == "click" ? Verb::Click : Verb::Close;
    out.name = rest;
    return true;
  }
  if (verb == "set") {
    std::string name, text;
    bool has_text;
    split_first(rest, name, text, has_text);
    // The name is empty for "set" alone or for "set" followed by two spaces.
    if (name.empty()) return false;
    out.verb = Verb::Set;
    out.name = name;
    out.text = utf8_to_ansi(text);  // "set Edit1" alone empties the box
    return true;
  }
  return false;
}

}  // namespace

std::deque<Action> parse_script(const std::string& script) {
  std::deque<Action> actions;
  size_t start = 0;
  // The <= test lets the empty piece after a trailing ';' be read; it is all blank and skipped,
  // and the loop ends once start passes the end.
  while (start <= script.size()) {
    size_t end = script.find(';', start);
    if (end == std::string::npos) end = script.size();
    std::string piece = script.substr(start, end - start);
    start = end + 1;
    // Blanks before an action are layout ("a; b"); the text after it is kept as written.
    size_t first = piece.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) continue;
    piece.erase(0, first);
    while (!piece.empty() && (piece.back() == '\r' || piece.back() == '\n')) piece.pop_back();
    Action a;
    if (parse_piece(piece, a))
      actions.push_back(std::move(a));
    else
      std::fprintf(stderr, "LQR_UI_SCRIPT: cannot understand \"%s\"; skipped\n", piece.c_str());
  }
  return actions;
}

}  // namespace winapi::user32::headless
