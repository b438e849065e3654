/*
 * A family driver's command line is read into a Request. tokenize splits the line. parse_command
 * takes an optional verb through verb_of and then handles each token in turn: a switch goes to
 * apply_switch, whose meaning depends on family().kind, an "@name" token is read through
 * read_response and split by response_names, and any other token becomes the archive, the base
 * folder or a file name. Last, base_dir is made to end in a backslash and an archive name is
 * required. Errors come back as a ParseError with ARC_ERROR_COMMAND_NAME, except an unreadable
 * response file.
 */
#include "cmdline.h"

#include <windows.h>

#include "codes.h"
#include "family.h"

namespace arcfam {

namespace {

struct Token {
  std::string text;
};

// A quote toggles grouping anywhere in a token and is dropped: a"b c"d gives the single token ab
// cd. An unclosed quote runs to the end of the line, and "" gives an empty token.
std::vector<Token> tokenize(std::string_view line) {
  std::vector<Token> out;
  size_t i = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < line.size()) {
    while (i < line.size() && blank(line[i])) ++i;
    if (i == line.size()) break;
    Token t;
    bool quoted = false;
    for (; i < line.size(); ++i) {
      char c = line[i];
      if (c == '"')
        quoted = !quoted;
      else if (!quoted && blank(c))
        break;
      else
        t.text += c;
    }
    out.push_back(std::move(t));
  }
  return out;
}

// IsDBCSLeadByte judges by the system's ANSI code page.
bool lead_byte(unsigned char c) { return IsDBCSLeadByte(c) != FALSE; }

// Accepts only 1 to 3 ASCII digits: "7" gives 7, while "", "12a" and "1234" give nothing.
std::optional<int> digits(std::string_view s) {
  if (s.empty() || s.size() > 3) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Names of a response file: one a line, quotes removed.
std::vector<std::string> response_names(const std::string& text) {
  std::vector<std::string> names;
  size_t start = 0;
  // The <= handles text that ends without a newline. A '\r' before '\n' is a blank to tokenize, so
  // CRLF lines work. Each blank-separated token on a line is its own name.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    for (const Token& t : tokenize(line))
      if (!t.text.empty()) names.push_back(t.text);  // "" names nothing, as on the line itself
    start = end + 1;
  }
  return names;
}

ParseError bad(const std::string& what) { return ParseError{ARC_ERROR_COMMAND_NAME, what}; }

// One switch of the family; false when it is unknown.
bool apply_switch(const std::string& s, bool zip_entry, Request& r, bool& takes_archive, bool& takes_base) {
  const Kind kind = family().kind;
  if (s == "-y") {
    r.overwrite = true;
    return true;
  }
  // Any family takes "-p", and only ZIP takes "-P". "-psecret" gives "secret", while a bare "-p"
  // sets a present but empty password.
  if ((s.rfind("-P", 0) == 0 && kind == Kind::Zip) || s.rfind("-p", 0) == 0) {
    r.password = s.substr(2);
    return true;
  }
  switch (kind) {
    // A bare digit sets the level only in the Zip entry: "-9" gives level 9.
    case Kind::Zip:
      if (s == "-o") r.overwrite = true;
      else if (s == "-j") r.keep_paths = false;
      else if (s == "--i" || s == "-q") r.quiet = true;  // unzip's and zip's: no progress window
      else if (s == "-v" || s == "-k" || s == "-J" || s == "-FF") {}
      else if (zip_entry && s == "-r") r.recurse = true;
      else if (zip_entry && s == "-D") r.dir_entries = false;
      else if (zip_entry && s == "-S") r.include_hidden = true;
      else if (zip_entry && s == "-u") {}
      else if (zip_entry && s.size() == 2 && s[1] >= '0' && s[1] <= '9') r.level = s[1] - '0';
      else return false;
      return true;
    // Every switch returns true here. "-n1" sets quiet, while "-n0" and a bare "-n" do not.
    case Kind::Lha:
      // The driver writes out every option field; those without a meaning here are accepted.
      if (s == "-x0") r.keep_paths = false;
      else if (s == "-m1") r.overwrite = true;
      else if (s[1] == 'n' && digits(s.substr(2)) && *digits(s.substr(2)) > 0) r.quiet = true;
      return true;
    case Kind::Cab:
      if (s == "-o") r.overwrite = true;
      else if (s == "-j") r.keep_paths = false;
      else if (s == "-r") r.recurse = true;
      else if (s == "-i") r.quiet = true;
      else if (s == "-q" || s.rfind("-h", 0) == 0) {}
      else return false;
      return true;
    case Kind::Tar:
      // -f and -o only raise flags. parse_command then takes the next token as the archive or the
      // base folder.
      if (s == "-f") takes_archive = true;
      else if (s == "-o") takes_base = true;
      else if (s == "-z" || s == "-B") r.compression = s == "-z" ? Compression::Gzip : Compression::Bzip2;
      else if ((s[1] == 'z' || s[1] == 'B') && digits(s.substr(2))) {
        r.compression = s[1] == 'z' ? Compression::Gzip : Compression::Bzip2;
        r.level = *digits(s.substr(2));
      } else if (s == "--use-directory=0") r.keep_paths = false;
      else if (s.rfind("--use-directory=", 0) == 0 || s.rfind("--check-all-path=", 0) == 0 ||
               s.rfind("--display-dialog=", 0) == 0 || s == "-g" || s == "-AH" || s == "-I" || s == "-r") {
        if (s == "-r") r.recurse = true;
        if (s == "--display-dialog=0") r.quiet = true;
      } else return false;
      return true;
    case Kind::Rar:
      if (s == "-u" || s == "-s") {}
      else return false;
      return true;
    // The order matters: "-ms=off" is matched before the "-mx" test. "-x!*.tmp" excludes "*.tmp",
    // and "-oC:\out" sets base_dir from the same token.
    case Kind::SevenZip:
      if (s == "-aoa") r.overwrite = true;
      else if (s == "-aos") r.skip_existing = true;
      else if (s == "-aou") r.overwrite = false;
      else if (s == "-r") r.recurse = true;
      else if (s == "-r-") r.recurse = false;
      else if (s == "-hide") r.quiet = true;
      else if (s == "-ms=off" || s.rfind("-w", 0) == 0) {}
      else if (s.rfind("-x!", 0) == 0) r.excludes.push_back(s.substr(3));
      else if (s.rfind("-o", 0) == 0) r.base_dir = s.substr(2);
      else if (s.rfind("-mx", 0) == 0 && digits(s.substr(3))) r.level = *digits(s.substr(3));
      else return false;
      return true;
  }
  return false;
}

// The verb of the line, for the family; None when the token is none of its verbs.
Op verb_of(const std::string& t, bool zip_entry, bool& no_paths) {
  switch (family().kind) {
    case Kind::Zip:
      if (zip_entry) {
        if (t == "-d") return Op::Delete;
        if (t == "-f") return Op::Freshen;
        if (t == "-A") return Op::AdjustSfx;
        return Op::None;
      }
      return t == "-x" ? Op::Extract : Op::None;
    case Kind::Lha:
      if (t == "e") no_paths = true;
      if (t == "x" || t == "e") return Op::Extract;
      if (t == "u" || t == "a") return Op::Create;
      if (t == "d") return Op::Delete;
      if (t == "f") return Op::Freshen;
      if (t == "s") return Op::Sfx;
      return Op::None;
    case Kind::Cab:
      if (t == "-x") return Op::Extract;
      if (t == "-a") return Op::Create;
      if (t == "-f") return Op::Sfx;
      return Op::None;
    case Kind::Tar:
      if (t == "x") return Op::Extract;
      if (t == "c") return Op::Create;
      return Op::None;
    case Kind::Rar:
      if (t == "-e") no_paths = true;
      return t == "-x" || t == "-e" ? Op::Extract : Op::None;
    case Kind::SevenZip:
      if (t == "e") no_paths = true;
      if (t == "x" || t == "e") return Op::Extract;
      if (t == "u" || t == "a") return Op::Create;
      if (t == "d") return Op::Delete;
      return Op::None;
  }
  return Op::None;
}

}  // namespace

// A lead byte swallows the byte after it, so a trail byte equal to '\' does not count as a closing
// backslash. A lead byte in the last position counts as an ordinary character.
bool ends_with_backslash(std::string_view s) {
  bool last = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (lead_byte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) {
      ++i;
      last = false;
    } else {
      last = s[i] == '\\';
    }
  }
  return last;
}

std::optional<ParseError> parse_command(std::string_view line, bool main_entry, bool zip_entry,
                                        const ReadResponse& read_response, Request& r) {
  // r is reset first. Without main_entry no verb is read and op stays None.
  r = Request{};
  std::vector<Token> tokens = tokenize(line);
  size_t i = 0;
  bool no_paths = false;
  if (main_entry) {
    // ZIP32J's creation has no verb: its line starts with a switch or the archive.
    Op op = i < tokens.size() ? verb_of(tokens[i].text, zip_entry, no_paths) : Op::None;
    if (op != Op::None) {
      ++i;
    } else if (zip_entry) {
      op = Op::Create;
    } else {
      return bad("missing or unknown command");
    }
    r.op = op;
  }
  const Kind kind = family().kind;
  bool archive_given = false, base_given = false;
  for (; i < tokens.size(); ++i) {
    const std::string& t = tokens[i].text;
    // A lone "-" is too short to be a switch and counts as a name.
    if (t.size() > 1 && t[0] == '-') {
      bool takes_archive = false, takes_base = false;
      if (!apply_switch(t, zip_entry, r, takes_archive, takes_base)) return bad("unknown switch " + t);
      if (takes_archive || takes_base) {
        // A value switch in the last position has no value and is refused.
        if (++i == tokens.size()) return bad("switch " + t + " needs a value");
        (takes_archive ? r.archive : r.base_dir) = tokens[i].text;
        (takes_archive ? archive_given : base_given) = true;
      }
      continue;
    }
    // An empty token, from "", names nothing.
    if (t.empty()) continue;
    if (t[0] == '@') {
      std::optional<std::string> text = read_response(t.substr(1));
      if (!text) return ParseError{ARC_ERROR_RESPONSE_READ, "cannot read the response file " + t.substr(1)};
      for (std::string& name : response_names(*text)) r.files.push_back(std::move(name));
      continue;
    }
    if (!archive_given && kind != Kind::Tar) {
      r.archive = t;
      archive_given = true;
    } else if (!base_given && r.files.empty() && kind != Kind::SevenZip && kind != Kind::Tar &&
               ends_with_backslash(t)) {
      r.base_dir = t;
      base_given = true;
    } else {
      r.files.push_back(t);
    }
  }
  // This is applied after every switch, so a later switch cannot restore keep_paths.
  if (no_paths) r.keep_paths = false;
  // A folder given by switch ("-oC:\out", tar's -o "C:\out") needs no closing backslash.
  if (!r.base_dir.empty() && !ends_with_backslash(r.base_dir)) {
    // "C:\out" becomes "C:\out\".
    r.base_dir += '\\';
    // Ending in half a double-byte character, the backslash would complete it.
    if (!ends_with_backslash(r.base_dir)) return bad("the folder name " + r.base_dir + " is cut inside a character");
  }
  // Only AdjustSfx may lack an archive, and ExtractMem lines (op None) still need one.
  if (r.archive.empty() && r.op != Op::AdjustSfx) return bad("no archive name");
  return std::nullopt;
}

}  // namespace arcfam
