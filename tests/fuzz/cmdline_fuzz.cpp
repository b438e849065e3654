// Command lines: the Yz1 library's parser takes any line (and response file) without harm and
// what it accepts is well formed; and a line the archive layer builds for an archive, a base
// folder and file names (TCmdOpt, names inline or in a response file) parses back to exactly
// those, whenever they can be said on a command line at all.
// Input: a flags byte (bit 0: the line starts with a verb, bit 1: names in a response file),
// then, separated by NUL bytes: a line, a response file's text, an archive name, a base folder
// and file names (one a line).
#include "cmdline.h"
#include "cmdopt.h"
#include "fuzz_support.h"
#include "pathmap.h"
#include "sayable.h"
#include "strutils.h"
#include "textconv.h"

namespace {

using lqrfuzz::read_windows_file;
using lqrfuzz::sayable;

void check_parsed(const std::variant<yz1::Command, yz1::CmdlineError>& parsed, bool with_verb) {
  const auto* cmd = std::get_if<yz1::Command>(&parsed);
  if (!cmd) return;
  lqrfuzz::require(!cmd->archive.empty(), "a command without an archive was accepted");
  lqrfuzz::require(!with_verb || std::string_view("xctl").find(cmd->verb) != std::string_view::npos,
                   "a command with an unknown verb was accepted");
  lqrfuzz::require(cmd->base_dir.empty() || yz1::ends_with_backslash(cmd->base_dir, yz1::acp_lead_byte),
                   "a base folder without its backslash was accepted");
  for (const std::string& f : cmd->files) lqrfuzz::require(!f.empty(), "an empty file name was accepted");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  bool with_verb = data[0] & 1, response = data[0] & 2;
  std::vector<std::string> f = lqrfuzz::split_fields(data + 1, size - 1, 5);
  const std::string &line = f[0], &response_text = f[1], &archive = f[2], &base = f[3];

  auto read_fuzzed = [&](const std::string&) -> std::optional<std::string> { return response_text; };
  check_parsed(yz1::parse_command(line, with_verb, yz1::acp_lead_byte, read_fuzzed), with_verb);

  // The archive layer's line for the same names.
  std::vector<std::string> names = lqrfuzz::name_lines(f[4]);
  std::string want_base = base.empty() || AnsiLastChar(base) == "\\" ? base : base + "\\";
  if (archive.empty() || !sayable(archive, true) || !sayable(base, true) || !sayable(want_base, true)) return 0;
  for (size_t i = 0; i < names.size(); ++i) {
    if (!sayable(names[i], !response)) return 0;
    if (response && names[i].find_first_of("\r\n") != std::string::npos) return 0;  // one name a line
  }
  // With no base folder, a first name that ends in '\' is taken for one.
  if (base.empty() && !response && !names.empty() && yz1::ends_with_backslash(names[0], yz1::acp_lead_byte))
    return 0;

  TCmdOpt opt;
  opt.AddFName1("", archive);
  opt.AddPath1("", base);
  std::vector<TVarRec> recs;
  for (const std::string& n : names) recs.emplace_back(n);
  TFileArray files(recs);
  static const std::string res = lqrfuzz::windows_path(lqrfuzz::scratch_root() / "names.txt");
  if (response)
    opt.MakeResFile(files, res);
  else
    opt.AddFList2("", files);
  std::string built = "x" + opt.Text();

  lqrfuzz::trace("built: " + built);
  auto parsed = yz1::parse_command(built, true, yz1::acp_lead_byte, read_windows_file);
  const auto* cmd = std::get_if<yz1::Command>(&parsed);
  lqrfuzz::require(cmd != nullptr, "the library refuses the archive layer's line: " + built);
  if (lqrfuzz::tracing()) {
    lqrfuzz::trace("archive [" + cmd->archive + "] base [" + cmd->base_dir + "]");
    for (const std::string& n : cmd->files) lqrfuzz::trace("file [" + n + "]");
  }
  lqrfuzz::require(cmd->archive == archive, "the archive name changed on the way: " + built);
  lqrfuzz::require(cmd->base_dir == want_base, "the base folder changed on the way: " + built);
  lqrfuzz::require(cmd->files == names, "the file names changed on the way: " + built);
  return 0;
}
