// The families' command-line parser (libs/families/cmdline.cpp) in each family's dialect: any
// line and response file is read without harm and what it accepts is well formed; and the line
// a family driver builds to extract an archive's names into a base folder (names inline or in
// a response file) reads back as that archive and base folder, with every name selecting the
// entry of that name.
// Input: a flags byte (bits 0-2 the family, modulo 6: LHA, ZIP, CAB, tar, RAR, 7-Zip; bit 3
// names in a response file; bit 4 the fuzzed line is a command entry's line, else ExtractMem's;
// bit 5 ZIP32J's entry), then, separated by NUL bytes: a line, a response file's text, an
// archive name, a base folder and file names (one a line).
#include <memory>

#include "archiveroptions.h"
#include "cab32.h"
#include "cmdline.h"
#include "codes.h"
#include "family.h"
#include "fuzz_support.h"
#include "lha32.h"
#include "names.h"
#include "rar32.h"
#include "sayable.h"
#include "szip32.h"
#include "tar32.h"
#include "zip32.h"

namespace {

// The parser asks family() for its dialect; a library has one family built in, the harness
// switches between them per input.
const arcfam::Family kFamilies[] = {
    {arcfam::Kind::Lha, "LHA", "lha", false, "UnlhaProgressWindow"},
    {arcfam::Kind::Zip, "ZIP", "zip", true, "UnZipProgressWindow"},
    {arcfam::Kind::Cab, "CAB", "cab", true, "CabProgressWindow"},
    {arcfam::Kind::Tar, "tar", "tar", true, "TarProgressWindow"},
    {arcfam::Kind::Rar, "RAR", "rar", false, "UnrarProgressWindow"},
    {arcfam::Kind::SevenZip, "7z", "7z", true, "SevenZipProgressWindow"},
};
const arcfam::Family* g_family = &kFamilies[0];

// The extraction line the family's driver builds.
std::string driver_line(arcfam::Kind kind, const std::string& archive, TArchiverOptions& o, const std::string& base,
                        const TFileArray& files, bool response) {
  switch (kind) {
    case arcfam::Kind::Lha: return TLha32().BuildCmdLine("x", archive, o, base, files, response);
    case arcfam::Kind::Zip: return TZip32().BuildUnZipCmd("-x", archive, o, base, files, response);
    case arcfam::Kind::Cab: return TCab32().BuildCmdLine("-x", archive, o, base, files, response);
    case arcfam::Kind::Tar: return TTar32().BuildCmdLine("x", archive, o, base, files, response);
    case arcfam::Kind::Rar: return TRar32().BuildCmdLine("-x", archive, o, base, files, response);
    case arcfam::Kind::SevenZip: return TSevenZip32().BuildCmdLine("x", archive, o, base, files, response);
  }
  return {};
}

void check_parsed(const std::optional<arcfam::ParseError>& error, const arcfam::Request& r, bool main_entry) {
  if (error) {
    lqrfuzz::require(error->code == arcfam::ARC_ERROR_COMMAND_NAME || error->code == arcfam::ARC_ERROR_RESPONSE_READ,
                     "a refused line gave an unexpected code");
    return;
  }
  lqrfuzz::require(!r.archive.empty() || r.op == arcfam::Op::AdjustSfx, "a line without an archive was accepted");
  lqrfuzz::require((r.op == arcfam::Op::None) == !main_entry, "a verb was read where none belongs, or none given");
  lqrfuzz::require(r.base_dir.empty() || arcfam::ends_with_backslash(r.base_dir),
                   "a base folder without its backslash was accepted: " + r.base_dir);
  for (const std::string& f : r.files) lqrfuzz::require(!f.empty(), "an empty file name was accepted");
}

}  // namespace

namespace arcfam {
const Family& family() { return *g_family; }
}  // namespace arcfam

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  g_family = &kFamilies[(flags & 7) % 6];
  const arcfam::Kind kind = g_family->kind;
  const bool response = flags & 8, main_entry = flags & 16, zip_entry = kind == arcfam::Kind::Zip && (flags & 32);
  std::vector<std::string> f = lqrfuzz::split_fields(data + 1, size - 1, 5);
  const std::string &line = f[0], &response_text = f[1], &archive = f[2], &base = f[3];

  arcfam::Request r;
  auto read_fuzzed = [&](const std::string&) -> std::optional<std::string> { return response_text; };
  check_parsed(arcfam::parse_command(line, main_entry, zip_entry, read_fuzzed, r), r, main_entry);

  // The driver's line for the same names.
  std::vector<std::string> names = lqrfuzz::name_lines(f[4]);
  std::string want_base = base.empty() || arcfam::ends_with_backslash(base) ? base : base + "\\";
  // A quoted token starting with '@' still names a response file here, however short.
  if (archive.empty() || !lqrfuzz::sayable(archive, true) || !lqrfuzz::sayable(base, true) ||
      !lqrfuzz::sayable(want_base, true) || archive[0] == '@' || (!base.empty() && base[0] == '@'))
    return 0;
  for (const std::string& n : names) {
    // ZIP's driver writes a leading '-' as "[-]"; the others cannot say such a name inline.
    if (!lqrfuzz::sayable(n, !response && kind != arcfam::Kind::Zip)) return 0;
    if (n[0] == '@' && !response) return 0;
    if (response && n.find_first_of("\r\n") != std::string::npos) return 0;  // one name a line
    // Blanks around a name in a response file's line are not kept.
    if (response && (n.front() == ' ' || n.back() == ' ' || n.front() == '\t' || n.back() == '\t')) return 0;
  }
  // With no base folder, a first name that ends in '\' is taken for one.
  if (base.empty() && !response && !names.empty() && arcfam::ends_with_backslash(names[0])) return 0;

  TArchiverOptions o;
  o.jse = 0;
  o.jso = 0;
  static const std::string res = lqrfuzz::windows_path(lqrfuzz::scratch_root() / "names.txt");
  o.ResFileName = res;
  std::vector<TVarRec> recs;
  for (const std::string& n : names) recs.emplace_back(n);
  std::string built = driver_line(kind, archive, o, base, TFileArray(recs), response);

  lqrfuzz::trace("built: " + built);
  arcfam::Request back;
  std::optional<arcfam::ParseError> error = arcfam::parse_command(built, true, false, lqrfuzz::read_windows_file, back);
  lqrfuzz::require(!error, "the library refuses its driver's line: " + built + (error ? " (" + error->message + ")" : ""));
  lqrfuzz::require(back.op == arcfam::Op::Extract, "the driver's extraction line reads as another command: " + built);
  lqrfuzz::require(back.archive == archive, "the archive name changed on the way: " + built);
  lqrfuzz::require(back.base_dir == want_base, "the base folder changed on the way: " + built + " => " + back.base_dir);
  lqrfuzz::require(back.files.size() == names.size(), "names were lost or added on the way: " + built);
  for (const std::string& n : names) {
    arcfam::EntryInfo e;
    e.name = n;
    arcfam::Request one = back;
    one.excludes.clear();
    lqrfuzz::require(arcfam::selected(one, e), "the name " + n + " does not select its entry: " + built);
  }
  return 0;
}
