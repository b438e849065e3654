// Writes the seed corpora of the harnesses: fuzz_make_seeds DIR writes DIR/<harness>/seed-*.
// Run it again after changing an input format (docs/fuzzing.md); regression inputs found by
// fuzzing sit beside the seeds as regress-* and are kept.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "format.h"
#include "lha_stored.h"
#include "yz1_build.h"

namespace fs = std::filesystem;

namespace {

// Set from argv by main before any seed function runs; every seed path is built from it.
fs::path g_dir;

// Each harness gets its own subfolder, created as needed. A seed of the same name is overwritten,
// and a file that cannot be opened stops the whole run with status 1 after perror names it.
void seed(const std::string& harness, const std::string& name, const std::string& bytes) {
  fs::create_directories(g_dir / harness);
  FILE* f = std::fopen((g_dir / harness / ("seed-" + name)).c_str(), "wb");
  if (!f) {
    std::perror(name.c_str());
    std::exit(1);
  }
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }
// Two bytes, low first, as Bytes::u16 reads them: 300 becomes 2C 01.
std::string u16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
// The parts joined with NUL bytes, as the harnesses split them.
std::string nul(std::initializer_list<std::string> parts) {
  // Separators go only between parts, so {"a", "", "b"} gives a\0\0b, which split_fields with 3
  // fields turns back into "a", "", "b".
  std::string s;
  for (const std::string& p : parts) {
    // The first part is found by address, since an initializer_list's elements sit in one array.
    if (&p != parts.begin()) s += '\0';
    s += p;
  }
  return s;
}

// A little-endian byte order mark, then each byte widened with a zero high byte: "A" becomes FF FE
// 41 00. Bytes above 0x7F are widened the same way, not converted.
std::string utf16(const std::string& ascii) {
  std::string s = "\xFF\xFE";
  for (char c : ascii) s += std::string{c, '\0'};
  return s;
}

void profile_seeds() {
  // CR LF lines with a comment line, spaces around "=", a quoted value followed by a space, and a
  // blank line between sections. The leading byte is 0 for the set seeds, 1 for delete-key and 2
  // for delete-section.
  const std::string ini =
      "; settings\r\n[General]\r\nName=Lumo\r\nPath = \"C:\\Program Files\\x\" \r\n\r\n[Window]\r\nLeft=10\r\nTop=20\r\n";
  seed("profile_fuzz", "set-existing", std::string(1, 0) + nul({ini, "General", "Name", "New value"}));
  seed("profile_fuzz", "set-new-section", std::string(1, 0) + nul({ini, "Extra", "Key", " 'quoted' "}));
  // The section and key are spelled in another case than [Window] and Top in the text.
  seed("profile_fuzz", "delete-key", std::string(1, 1) + nul({ini, "window", "TOP", ""}));
  seed("profile_fuzz", "delete-section", std::string(1, 2) + nul({ini, "General", "", ""}));
  // The text starts with the UTF-8 byte order mark EF BB BF.
  seed("profile_fuzz", "utf8-bom", std::string(1, 0) + nul({"\xEF\xBB\xBF[\xE8\xA8\xAD\xE5\xAE\x9A]\nKey=\xE5\x80\xA4\n",
                                                             "\x90\xDD\x92\xE8", "Key", "\x92\x6C"}));
  seed("profile_fuzz", "utf16", std::string(1, 0) + nul({utf16("[A]\r\nk=v\r\n[B]\r\nx=1"), "B", "y", "2"}));
  // Lines ended by CR alone, and a last line with no line end at all.
  seed("profile_fuzz", "cp932-cr-only", std::string(1, 0) + nul({"[\x83\x5C\x83\x74\x83\x67]\rKey=1\rNoBreak=\x95\x5C",
                                                                  "\x83\x5C\x83\x74\x83\x67", "NoBreak", "x"}));
  // An empty text with a section, key and value to set.
  seed("profile_fuzz", "empty-file", std::string(1, 0) + nul({"", "S", "K", "V"}));
  // Keys before any section, an indented comment, "[]", two "]" and a header without "]".
  seed("profile_fuzz", "structure",
       std::string(1, 0) + nul({"k=0\r\n  ;c=1\r\n[]\r\nk=1\r\n[a]b]\r\nx=2\r\n[S  \r\ny=3\r\n", "", "k", "2"}));
}

void hive_seeds() {
  // Covers plain, dword, hex, str(2) and hex(7) values, a default value written with @, a hex
  // value continued after a backslash at the line end, a key with no values, and escapes in names
  // and data.
  const std::string hive =
      "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n\n"
      "[Software\\\\Norvane\\\\LQRay] 1700000000\n#time=1da1b2c3d4e5f60\n"
      "@=\"default\"\n\"Path\"=\"C:\\\\Program Files\\\\x\"\n\"Count\"=dword:0000002a\n"
      "\"Bin\"=hex:01,02,03,ff\n\"Expand\"=str(2):\"%SystemRoot%\\\\x\"\n"
      "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\n"
      "\"Long\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,18,\\\n"
      "  19,1a,1b\n\n"
      "[Software\\\\Norvane\\\\Empty] 1700000001\n\n"
      "[Control Panel\\\\International] 1700000002\n\"sLanguage\"=\"JPN\"\n\"Name\\x3042\"=\"\\x65e5\\x672c\\t\\n\"\n";
  seed("hive_fuzz", "machine", hive);
  // CR LF line ends; each CR precedes an LF, so hive_fuzz's stray-CR check lets this seed through.
  seed("hive_fuzz", "crlf", "WINE REGISTRY Version 2\r\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\r\n\r\n"
                            "[Environment] 1700000000\r\n\"TEMP\"=str(2):\"C:\\\\temp\"\r\n");
  // The header line only: a hive with no keys.
  seed("hive_fuzz", "minimal", "WINE REGISTRY Version 2\n");
  // Values of the root, which a hand-edited hive can hold in a "[]" block.
  seed("hive_fuzz", "root-values", "WINE REGISTRY Version 2\n\n[] 7\n#class=\"r\"\n\"Top\"=\"1\"\n\n[A] 5\n\"v\"=\"2\"\n");
}

// Type, attributes and name length as single bytes, then the name, then, except for type 1, a
// two-byte length and the data. record(0, 0x20, "a", "xy") gives 00 20 01 61 02 00 78 79. Names
// must fit in 255 bytes and data in 65535.
std::string record(uint8_t type, uint8_t attributes, const std::string& name, const std::string& data) {
  std::string s{char(type), char(attributes), char(name.size())};
  s += name;
  if (type != 1) s += u16(uint16_t(data.size())) + data;
  return s;
}

void yz1_seeds() {
  using lqrfuzz::Entry;
  // The explicit length 8 keeps the NULs in the body, which a constructor from a char pointer
  // would stop at. The second file's body is 304 bytes.
  std::vector<Entry> entries = {
      {1, 0x10, "docs", ""},
      {0, 0x20, "docs/readme.txt", "Read me first.\r\n"},
      {0, 0x21, "docs/\xE8\xAA\xAC\xE6\x98\x8E.txt", std::string(300, 'a') + "tail"},
      {0, 0x20, "bin/LQRay.exe", std::string("MZ\x90\0\3\0\0\0", 8) + std::string(200, '\0')},
      {0, 0x20, "empty.dat", ""},
  };
  // The reader: archives as files, plain, sealed, stored, with many small blocks.
  seed("yz1_reader_fuzz", "plain", std::string(1, 0) + str(lqrfuzz::written_archive(entries, 1, 1 << 20, false)));
  seed("yz1_reader_fuzz", "sealed", std::string(1, 0) + str(lqrfuzz::written_archive(entries, 1, 1 << 20, true)));
  // Plain and sealed differ only in the last argument; the stored variant passes 0 with 64-byte
  // blocks, for many small blocks.
  seed("yz1_reader_fuzz", "stored-blocks", std::string(1, 0) + str(lqrfuzz::written_archive(entries, 0, 64, false)));
  // ...and index records framed by the library: the block table it writes, entry records raw.
  yz1::Index index;
  // Sixteen bytes that the entries' data_offset values point into.
  std::string blocks_data = "0123456789abcdef";
  uint64_t at = 0;
  for (const Entry& e : entries) {
    yz1::EntryInfo info;
    info.type = e.type;
    info.attributes = e.attributes;
    info.name = e.name;
    // Each file takes at most four bytes, laid end to end: readme.txt at 0, the next file at 4,
    // the third at 8, and empty.dat with 0 bytes at 12. The type 1 entry takes nothing, so 12 of
    // the 16 bytes are used.
    info.size = e.type == 1 ? 0 : std::min<uint64_t>(e.data.size(), 4);
    info.data_offset = at;
    at += info.size;
    index.entries.push_back(info);
  }
  std::vector<uint8_t> raw = yz1::encode_index(index);
  // Everything after the encoded index's first 16 bytes is kept; the frame below puts its own
  // block data and entry count in front.
  std::string records(raw.begin() + 16, raw.end());
  for (uint8_t mode : {1, 3, 5}) {
    // The mode byte, a 1, the block data with its length (16), the entry count (5), then the
    // records. Only the mode differs among the three seeds.
    std::string in{char(mode), 1};
    in += u16(uint16_t(blocks_data.size())) + blocks_data + u16(uint16_t(index.entries.size())) + records;
    seed("yz1_reader_fuzz", "framed-" + std::to_string(mode), in);
  }

  // Extraction: entries the writer packs.
  std::string all;
  for (const Entry& e : entries) all += record(e.type, uint8_t(e.attributes), e.name, e.data);
  // Two leading bytes before the records: 0,0 for tree, 1,1 for the sealed small-block seed, and
  // 6,0 for bare names stored.
  seed("yz1_extract_fuzz", "tree", std::string{0, 0} + all);
  seed("yz1_extract_fuzz", "tree-sealed-small-blocks", std::string{1, 1} + all);
  seed("yz1_extract_fuzz", "bare-names-stored", std::string{6, 0} + all);
  // Multibyte names, a path seven folders deep, and A/B, which differs from a/b only in case.
  seed("yz1_extract_fuzz", "cp932-names",
       std::string{0, 0} + record(0, 0x20, "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF/\xE8\xA1\xA8.txt", "kanji") +
           record(0, 0x20, "a/b/c/d/e/f/g/deep.txt", "deep") + record(0, 0x20, "A/B/other.txt", "case"));
  // A name climbing with "..", a name with a drive, and a type 2 record named link whose data is
  // "target".
  seed("yz1_extract_fuzz", "hostile-names",
       std::string{0, 0} + record(0, 0x20, "../up.txt", "x") + record(0, 0x20, "C:/abs.txt", "x") +
           record(2, 0x20, "link", "target"));
}

void cmdline_seeds() {
  // A leading byte varied per seed, then five NUL-joined fields. Where the command names an @
  // file, the second field holds that file's text. "Z:\out\" puts a backslash right before the
  // closing quote.
  seed("cmdline_fuzz", "extract", std::string(1, 1) + nul({"x -y -i \"Z:\\tmp\\a b.yz1\" \"Z:\\out\\\" *.txt docs\\", "",
                                                           "Z:\\tmp\\a b.yz1", "Z:\\out", "readme.txt\ndocs\\*.*"}));
  seed("cmdline_fuzz", "pack-response", std::string(1, 3) + nul({"c -c9 -b4 -pSecret a.yz1 base\\ @names.txt",
                                                                 "\"one two.txt\"\r\nthree\r\n\r\n",
                                                                 "a.yz1", "C:\\base\\", "one two.txt\nthree"}));
  seed("cmdline_fuzz", "no-verb-cp932", std::string(1, 0) + nul({"\"\x95\x5C\\\" \x83\x5C\x83\x74\x83\x67.txt", "",
                                                                 "\x95\x5C.yz1", "\x83\x5C", "\x83\x5C\x83\x74.txt"}));
  // A name starting with "-" after "--", an archive name starting with "-", and a names field
  // holding a switch-like name and an @ line.
  seed("cmdline_fuzz", "switch-like-names", std::string(1, 2) + nul({"t -- -name", "", "-arc.yz1", "", "-c9\n@x"}));
}

// bomb_fuzz: flags (bit 0 ZIP, bit 1 sealed / deflated), then entries: fill byte, true and
// declared lengths (64-byte units, then bytes).
std::string bomb_part(char fill, uint64_t real, uint64_t declared) {
  // A two-byte count of 64-byte units, then a one-byte remainder: 5000 becomes 78 units (4992) and
  // 8, and 4000000 becomes 62500 and 0. Lengths up to 65535*64+63 fit.
  return std::string(1, fill) + u16(uint16_t(real / 64)) + char(real % 64) + u16(uint16_t(declared / 64)) +
         char(declared % 64);
}

void bomb_seeds() {
  // For each kind: declared lengths that match the data, a second entry declaring 64 bytes for
  // 4000000, and one declaring 6400 for 64.
  for (char flags : {0, 1, 3}) {
    std::string kind = flags == 0 ? "yz1" : flags == 1 ? "zip-stored" : "zip-deflate";
    seed("bomb_fuzz", kind + "-truthful", std::string(1, flags) + bomb_part('a', 100, 100) + bomb_part('b', 5000, 5000));
    seed("bomb_fuzz", kind + "-expands", std::string(1, flags) + bomb_part('a', 100, 100) + bomb_part('z', 4000000, 64));
    seed("bomb_fuzz", kind + "-falls-short", std::string(1, flags) + bomb_part('c', 64, 6400));
  }
  // Flags 2, used only here, with 1000000 real bytes declared as 1000.
  seed("bomb_fuzz", "yz1-sealed-expands", std::string(1, 2) + bomb_part('s', 1000000, 1000));
}

// families_fuzz: LHA archives (Debian writes none; the stored generator of the families' tests),
// family byte 0 and a flags byte before the archive. The other families' seeds come from
// make_family_seeds.sh.
void family_seeds() {
  // A plain name, a file in a folder written with a backslash, and a folder and file with
  // multibyte names.
  std::string tree = lqrtest::StoredLha({{"readme.txt", "hello\r\n"},
                                         {"sub\\data.txt", "abcabcabc\n"},
                                         {"\x95\x5C\\\x83\x5C.txt", "cp932"}});
  seed("families_fuzz", "lha-stored", std::string{0, 0} + tree);
  // Family byte 0 selects unlha32, since 0 modulo 6 is 0. Flags 0 extract with folders; flags 3
  // drop folders and replace existing files. Both leave bits 2-3 at 0, the "*" pattern.
  seed("families_fuzz", "lha-stored-no-folders", std::string{0, 3} + tree);
  // families_cmdline_fuzz: flags (family, response file, command entry), then the fields.
  seed("families_cmdline_fuzz", "lha-extract", std::string(1, 0 | 16) + nul({"x -+ -x0 -m1 \"Z:\\a b.lzh\" \"Z:\\out\\\" *.txt",
                                                                               "", "Z:\\a b.lzh", "Z:\\out", "readme.txt\ndocs\\*.*"}));
  seed("families_cmdline_fuzz", "zip-bracket-names", std::string(1, 1 | 16) + nul({"-x -o -j \"a.zip\" \"out\\\" [[]x] [-]y",
                                                                                    "", "a.zip", "out\\", "-lead\n[set].txt"}));
  seed("families_cmdline_fuzz", "zip32j-create", std::string(1, 1 | 16 | 32) + nul({"-r -9 -Psecret a.zip base\\ @n.txt",
                                                                                     "one\r\n\"two three\"\r\n", "a.zip", "", ""}));
  seed("families_cmdline_fuzz", "cab-response", std::string(1, 2 | 8 | 16) + nul({"-x -j \"-hZ:\\w\\\" a.cab", "",
                                                                                  "Z:\\a.cab", "C:\\dest\\", "x y.txt\nsub\\z"}));
  seed("families_cmdline_fuzz", "tar-mem", std::string(1, 3) + nul({"-z9 -f \"a.tgz\" -o \"b\\\" entry", "", "a.tgz",
                                                                     "\x95\x5C", "\x83\x5C\x83\x74.txt"}));
  seed("families_cmdline_fuzz", "rar-no-folders", std::string(1, 4 | 16) + nul({"-e -u -s a.rar *", "", "a.rar", "out", "*"}));
  seed("families_cmdline_fuzz", "7z-switches", std::string(1, 5 | 16) + nul({"x -aos -r- \"-x!*.tmp\" -oZ:\\out -mx9 a.7z @r",
                                                                             "a\nb", "Z:\\a.7z", "Z:\\o", "a\nb c"}));
  // A ".." name beside a plain one, extracted with folders, so families_fuzz's confinement check
  // meets a climbing name.
  seed("families_fuzz", "lha-hostile", std::string{0, 0} + lqrtest::StoredLha({{"..\\up.txt", "x"}, {"ok.txt", "y"}}));
}

}  // namespace

int main(int argc, char** argv) {
  // Exits with status 2 on wrong usage, 1 from seed when a file cannot be opened, and 0 once every
  // group is written. Each group writes only its own harness folders.
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_make_seeds CORPUS_DIR\n");
    return 2;
  }
  g_dir = argv[1];
  profile_seeds();
  hive_seeds();
  yz1_seeds();
  cmdline_seeds();
  family_seeds();
  bomb_seeds();
  return 0;
}
