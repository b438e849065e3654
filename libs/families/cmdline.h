// The command lines the family drivers build, read in each family's dialect into one request:
//   ZIP (UNZIP32 entry)  -x [-o] [-j] [--i] [-P<pw>] "archive" ["base\"] names...
//   ZIP (ZIP32J entry)   [-d|-f|-A] [-r] [-j] [-D] [-S] [-q] [-o] [-u] [-k] [-J] [-FF] [-<0-9>] [-P<pw>] "archive" ["base\"] names...
//   LHA                  x|e -+ [-x0] [-m1] ... "archive" ["base\"] names...   (other switches accepted)
//   CAB                  -x|-a|-f [-o] [-i] [-r] [-j] [-q] ["-h<dir>\"] "archive" ["base\"] names...
//   tar                  x|c [-z[N]|-B[N]] [--use-directory=0] ... -f "archive" [-o "base\"] names...
//   RAR                  -x|-e [-u] [-y] [-s] "archive" ["base\"] names...
//   7-Zip                x|e|u|a|d [-aoa|-aos|-aou] [-r|-r-] [-y] ["-x!pat"] ["-o<base>\"] [-p<pw>] [-mx<N>] "archive" names...
// Every family also takes -y (replace existing files) and "@response file" for names.
// Tokens are separated by blanks; double quotes group blanks and are removed. docs/archive-libraries.md.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace arcfam {

enum class Op { None, Extract, Create, Delete, Freshen, Sfx, AdjustSfx };
enum class Compression { None, Gzip, Bzip2 };

struct Request {
  Op op = Op::None;
  bool keep_paths = true;   // extraction with folder names
  bool overwrite = false;   // replace existing files
  bool recurse = false;     // packing descends into folders
  bool skip_existing = false;
  bool dir_entries = true;  // packing stores folder entries
  bool include_hidden = true;
  bool quiet = false;       // the caller shows progress itself: no progress window
  std::optional<std::string> password;
  int level = -1;           // 0 stores, 1-9; -1 the format's default
  Compression compression = Compression::None;
  std::string archive;
  std::string base_dir;     // ends with '\' when given
  std::vector<std::string> files;
  std::vector<std::string> excludes;
};

struct ParseError {
  int code;
  std::string message;
};

using ReadResponse = std::function<std::optional<std::string>(const std::string&)>;

// main_entry: the command entry (a verb is expected) or ExtractMem (none); zip_entry: the
// ZIP32J entry "Zip" rather than "UnZip".
std::optional<ParseError> parse_command(std::string_view line, bool main_entry, bool zip_entry,
                                        const ReadResponse& read_response, Request& out);

bool ends_with_backslash(std::string_view s);

}  // namespace arcfam
