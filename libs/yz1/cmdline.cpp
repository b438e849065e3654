/*
 * Parses a command line into a Command. The line is split into tokens, and an optional one-letter
 * verb comes first. '-' switches are read until "--", and the remaining plain tokens give the
 * archive, an optional base folder and file names or '@' response files. Problems come back as a
 * CmdlineError value rather than being thrown. Lead-byte tests and reading response files are left
 * to functions the caller passes in.
 */
#include "cmdline.h"

#include <algorithm>
#include <cctype>

#include "codes.h"
#include "writer.h"

namespace yz1 {

std::vector<Token> tokenize(std::string_view line) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\n')) ++i;
    if (i == line.size()) break;
    Token t;
    bool in_quotes = false;
    for (; i < line.size(); ++i) {
      char c = line[i];
      // Quotes toggle quoting and are dropped from the text, so "a b"c is the single token a bc.
      // Any quote marks the token quoted, and "" gives an empty token.
      if (c == '"') {
        in_quotes = !in_quotes;
        t.quoted = true;
      } else if (!in_quotes && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
        break;
      } else {
        t.text += c;
      }
    }
    out.push_back(std::move(t));
  }
  return out;
}

bool ends_with_backslash(std::string_view s, const std::function<bool(unsigned char)>& is_lead_byte) {
  bool last_is_backslash = false;
  for (size_t i = 0; i < s.size(); ++i) {
    // Same lead-byte stepping as join_path. For example, "C:\src\" ends in a backslash, but a
    // double-byte character whose trail byte equals '\' does not.
    if (is_lead_byte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) {
      ++i;
      last_is_backslash = false;
    } else {
      last_is_backslash = s[i] == '\\';
    }
  }
  return last_is_backslash;
}

int Command::effective_level() const {
  // Presets 0 and 1 fix the level at 0 and 1. Any other preset uses the -c level, or kDefaultLevel
  // when -c was not given.
  if (preset == 0) return 0;
  if (preset == 1) return 1;
  return level >= 0 ? level : kDefaultLevel;
}

namespace {

std::optional<int> number(std::string_view s, int lo, int hi) {
  // Allowing at most six digits keeps v within int before the range check. For example, -b1025
  // parses as 1025 and then fails against hi = 1024.
  if (s.empty() || s.size() > 6) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi) return std::nullopt;
  return v;
}

// Response files hold one name per line, each optionally in double quotes.
std::vector<std::string> response_names(const std::string& text) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    // Each line is tokenized on its own, so a quoted name may hold spaces, and empty tokens from
    // "" are dropped. After "\r\n", the next line starts at '\n', which the tokenizer skips as
    // whitespace.
    for (Token& t : tokenize(std::string_view(text).substr(start, end - start)))
      if (!t.text.empty()) names.push_back(std::move(t.text));
    start = end + 1;
  }
  return names;
}

}  // namespace

std::variant<Command, CmdlineError> parse_command(
    std::string_view line, bool with_verb, const std::function<bool(unsigned char)>& is_lead_byte,
    const std::function<std::optional<std::string>(const std::string&)>& read_response) {
  auto bad = [](std::string msg) { return CmdlineError{YZ1_ERROR_COMMAND_NAME, std::move(msg)}; };
  std::vector<Token> tokens = tokenize(line);
  Command cmd;
  size_t i = 0;
  if (with_verb) {
    if (tokens.empty()) return bad("no command given");
    const std::string& v = tokens[0].text;
    // The verb must be a single letter among x, c, t and l, in either case. It is stored in
    // lowercase.
    if (v.size() != 1 || std::string_view("xctl").find(char(std::tolower(static_cast<unsigned char>(v[0])))) ==
                             std::string_view::npos)
      return bad("unknown command '" + v + "'");
    cmd.verb = char(std::tolower(static_cast<unsigned char>(v[0])));
    i = 1;
  }
  bool switches_done = false;
  std::vector<Token> plain;
  for (; i < tokens.size(); ++i) {
    const std::string& t = tokens[i].text;
    // A lone "-" and every token after "--" are plain. Only the token's text is tested, so a
    // quoted "-x" is still read as a switch.
    if (switches_done || t.size() < 2 || t[0] != '-') {
      plain.push_back(tokens[i]);
      continue;
    }
    if (t == "--") {
      switches_done = true;
      continue;
    }
    char s = t[1];
    std::string_view arg = std::string_view(t).substr(2);
    if (s == '+' && arg.empty()) {
      // Marks a line built by the archive layer; it asks for nothing beyond the default.
    } else if (s == 'c') {
      auto n = number(arg, 0, kMaxLevel);
      if (!n) return bad("bad switch " + t);
      cmd.level = *n;
    } else if (s == 'y') {
      // A bare -y sets overwrite, while -y0 to -y2 choose a preset.
      if (arg.empty()) {
        cmd.overwrite = true;
      } else {
        auto n = number(arg, 0, 2);
        if (!n) return bad("bad switch " + t);
        cmd.preset = *n;
      }
    } else if (s == 'i' && arg.empty()) {
      cmd.quiet = true;
    } else if (s == 'z') {
      auto n = number(arg, 0, 1);
      if (!n) return bad("bad switch " + t);
      cmd.pack_paths = *n;
    } else if (s == 'x') {
      auto n = number(arg, 0, 1);
      if (!n) return bad("bad switch " + t);
      cmd.extract_paths = *n;
    } else if (s == 'b') {
      auto n = number(arg, 1, 1024);
      if (!n) return bad("bad switch " + t);
      cmd.block_mib = uint64_t(*n);
    } else if (s == 'k') {
      auto n = number(arg, 0, 1);
      if (!n) return bad("bad switch " + t);
      cmd.key_cost = *n;
    } else if (s == 'p') {
      // A bare -p leaves the password unset.
      if (!arg.empty()) cmd.password = std::string(arg);
    } else {
      return bad("unknown switch " + t);
    }
  }
  if (plain.empty()) return bad("no archive named");
  cmd.archive = plain[0].text;
  if (cmd.archive.empty()) return bad("no archive named");
  size_t k = 1;
  if (k < plain.size() && ends_with_backslash(plain[k].text, is_lead_byte)) cmd.base_dir = plain[k++].text;
  for (; k < plain.size(); ++k) {
    const std::string& t = plain[k].text;
    // A lone "@" is taken as a file name. Unlike the other failures here, an unreadable response
    // file reports YZ1_ERROR_RESPONSE_READ.
    if (t.size() > 1 && t[0] == '@') {
      std::optional<std::string> text = read_response(t.substr(1));
      if (!text) return CmdlineError{YZ1_ERROR_RESPONSE_READ, "cannot read response file " + t.substr(1)};
      for (std::string& n : response_names(*text)) cmd.files.push_back(std::move(n));
    } else if (!t.empty()) {
      cmd.files.push_back(t);
    }
  }
  return cmd;
}

}  // namespace yz1
