// The shell link object: links in the forms other programs write read back; hostile and
// truncated files fail to load without reading outside the data; texts cut to the caller's
// buffer at a character boundary; a refused save leaves the old file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "objbase.h"
#include "process.h"
#include "scratch_prefix.h"
#include "shelllink_format.h"
#include "shlobj.h"
#include "shobjidl.h"
#include "windows.h"

namespace {

namespace fs = std::filesystem;

// Appends v as two bytes, low byte first. Every field of the hand-built link is written in this
// order. Bits above 16 are dropped.
void put16(std::string& s, unsigned v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// Appends a 32-bit value little-endian as two 16-bit halves, e.g. 0x4C gives the bytes 4C 00 00
// 00.
void put32(std::string& s, unsigned v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}
// Overwrites four bytes in place, low byte first. The string must already be at least at + 4 bytes
// long.
void set32(std::string& s, size_t at, unsigned v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Builds the fixed 0x4C-byte header: its own size, the class ID, the flag word, then zeros up to
// 0x4C. Later header fields, such as the show command at 0x3C, are patched in after the padding.
std::string header(unsigned flags) {
  std::string s;
  put32(s, 0x4C);
  s.append(reinterpret_cast<const char*>(&CLSID_ShellLink), 16);
  put32(s, flags);
  s.append(0x4C - s.size(), '\0');
  set32(s, 0x3C, 1);  // show normal
  return s;
}

// A file entry the way later systems write it: extension block version 9, long name at 46.
std::string file_entry_v9(unsigned char type, const std::string& short_name, const std::u16string& long_name) {
  // The item body is a type byte, one zero, ten zero bytes, then the NUL-terminated short name,
  // padded to an even length.
  std::string body;
  body.push_back(static_cast<char>(type));
  body.push_back('\0');
  body.append(10, '\0');
  body += short_name;
  body.push_back('\0');
  if (body.size() % 2) body.push_back('\0');
  // This is the extension block's offset from the start of the whole item, counting the 2-byte
  // size field that is put in front of body below. The offset is written into the block's last 16
  // bits.
  size_t ext_at = body.size() + 2;
  std::string ext;
  // The block is a size (filled in last), version 9 and a 32-bit value, then zeros so the long
  // name starts 46 bytes into the block.
  put16(ext, 0);
  put16(ext, 9);
  put32(ext, 0xBEEF0004);
  ext.append(46 - ext.size(), '\0');
  for (char16_t c : long_name) put16(ext, c);
  put16(ext, 0);
  put16(ext, static_cast<unsigned>(ext_at));
  // Only now is the block's length known, so its size is patched into the first byte.
  ext[0] = static_cast<char>(ext.size());
  body += ext;
  std::string item;
  // An item's size counts its own 2-byte size field. For "PROGRA~1" the body is 22 bytes and the
  // extension block 76 (46 + 26 name bytes + 2 NUL + 2 offset), so the size written is 100.
  put16(item, static_cast<unsigned>(body.size() + 2));
  return item + body;
}

// A link with an ID list only (no LinkInfo), 8-bit string data, and extra blocks we skip.
std::string id_list_only_link() {
  // The first item is 20 bytes: its size, the two bytes 1F 50 and a 16-byte class ID.
  std::string ids;
  put16(ids, 0x14);
  ids += "\x1F\x50";
  ids += std::string("\xE0\x4F\xD0\x20\xEA\x3A\x69\x10\xA2\xD8\x08\x00\x2B\x30\x30\x9D", 16);
  put16(ids, 0x19);
  ids += "\x2F" "C:\\";
  ids.append(19, '\0');
  ids += file_entry_v9(0x31, "PROGRA~1", u"Program Files");
  ids += file_entry_v9(0x32, "MANUAL~1.PDF", u"manual \u53D6.pdf");
  // A zero size ends the ID list.
  put16(ids, 0);
  std::string s = header(0x1 | 0x4 | 0x20);  // ID list, name, arguments; 8-bit strings
  // The ID list's 16-bit length follows the header directly at 0x4C and does not count itself.
  put16(s, static_cast<unsigned>(ids.size()));
  s += ids;
  // Each string is a 16-bit count followed by that many bytes with no terminator. The description
  // comes first, then the arguments, matching the order of their flag bits.
  put16(s, 4);
  s += "desc";
  put16(s, 2);
  s += "-a";
  // This 16-byte extra block has a size, a signature and eight filler bytes. A reader must skip it
  // by its size and stop at the zero block that follows.
  put32(s, 0x10);  // an extra block of a kind we do not use
  put32(s, 0xA0000009);
  s.append(8, 'x');
  put32(s, 0);
  return s;
}

class ShellLinkFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    fs::create_directories(prefix_.dir() / "drive_c" / "l");
  }
  void TearDown() override { CoUninitialize(); }

  fs::path host(const char* name) { return prefix_.dir() / "drive_c" / "l" / name; }
  // Returns the new object, or null with a failed expectation. The caller owns the reference and
  // must Release it.
  IShellLinkW* make() {
    IShellLinkW* link = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                               reinterpret_cast<void**>(&link)),
              S_OK);
    return link;
  }
  // Goes through the object's IPersistFile and releases that interface before returning, so only
  // the caller's reference remains.
  HRESULT load(IShellLinkW* link, const char16_t* name) {
    IPersistFile* file = nullptr;
    EXPECT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    HRESULT hr = file->Load(name, STGM_READ);
    file->Release();
    return hr;
  }
  HRESULT save(IShellLinkW* link, const char16_t* name) {
    IPersistFile* file = nullptr;
    EXPECT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    // TRUE makes the saved file the object's current file.
    HRESULT hr = file->Save(name, TRUE);
    file->Release();
    return hr;
  }

  // Constructed before SetUp and destroyed after TearDown, so each test gets its own prefix and
  // the platform caches are reset around it.
  ScratchPrefix prefix_;
};

TEST_F(ShellLinkFile, ReadsIdListOnlyLinksWithEightBitStringsAndForeignBlocks) {
  // The hand-built bytes are written on the host, not by the object, so only the reader is
  // exercised.
  ScratchPrefix::write(host("foreign.lnk"), id_list_only_link());
  IShellLinkW* link = make();
  ASSERT_EQ(load(link, u"C:\\l\\foreign.lnk"), S_OK);
  WCHAR text[MAX_PATH];
  // The path comes from the ID list alone: the drive item plus each file entry's long name taken
  // from its extension block, not the short names.
  EXPECT_EQ(link->GetPath(text, MAX_PATH, nullptr, SLGP_UNCPRIORITY), S_OK);
  EXPECT_EQ(std::u16string(text), u"C:\\Program Files\\manual \u53D6.pdf");
  link->GetDescription(text, MAX_PATH);
  EXPECT_EQ(std::u16string(text), u"desc");
  link->GetArguments(text, MAX_PATH);
  EXPECT_EQ(std::u16string(text), u"-a");
  // The working-directory flag is unset, so the text must come back empty rather than holding
  // anything left over.
  link->GetWorkingDirectory(text, MAX_PATH);
  EXPECT_EQ(std::u16string(text), u"");
  int show = 0;
  link->GetShowCmd(&show);
  // 1 is the value header() writes at 0x3C.
  EXPECT_EQ(show, 1);
  link->Release();
}

// The namespace's ID list of a path, stored in a link: an independent reader finds every long
// name where the extension block keeps it, and our reader gives back the path.
TEST_F(ShellLinkFile, NamespaceIdListsAreTheShellsOwn) {
  // Writing the file also creates Data Dir. Both names have spaces and are longer than 8.3, so
  // each item needs a long name.
  ScratchPrefix::write(prefix_.dir() / "drive_c" / "Data Dir" / "Long Name.pdf", "x");
  IShellFolder* desktop = nullptr;
  ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  std::u16string name = u"C:\\Data Dir\\Long Name.pdf";
  LPITEMIDLIST pidl = nullptr;
  ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, name.data(), nullptr, &pidl, nullptr), S_OK);
  desktop->Release();
  IShellLinkW* link = make();
  ASSERT_EQ(link->SetIDList(pidl), S_OK);
  ILFree(pidl);
  ASSERT_EQ(save(link, u"C:\\l\\items.lnk"), S_OK);
  link->Release();

  // The reader prints one "Long name" line per file entry. The value is whatever follows ": " on
  // that line.
  lqrtest::RunResult r = lqrtest::Run({"/usr/bin/lnkinfo", {host("items.lnk").string()}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> long_names;
  for (const std::string& line : r.lines())
    if (size_t at = line.find("Long name"); at != std::string::npos) long_names.push_back(line.substr(line.find(": ") + 2));
  EXPECT_EQ(long_names, (std::vector<std::string>{"Data Dir", "Long Name.pdf"})) << r.out;

  link = make();
  ASSERT_EQ(load(link, u"C:\\l\\items.lnk"), S_OK);
  WCHAR text[MAX_PATH];
  // SLGP_RAWPATH returns the stored path unchanged, so it must equal the parsed name exactly.
  EXPECT_EQ(link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH), S_OK);
  EXPECT_EQ(std::u16string(text), name);
  link->Release();
}

// The times in a link's ID-list items are local FAT times, as the shell writes them.
TEST_F(ShellLinkFile, ItemTimesAreLocal) {
  const fs::path target = prefix_.dir() / "drive_c" / "l" / "dated.txt";
  ScratchPrefix::write(target, "x");
  // 2024-01-02 03:04:06 UTC.
  const struct timespec times[2] = {{1704164646, 0}, {1704164646, 0}};
  // Sets both the access and the modification time. Flags 0 follows symlinks.
  ASSERT_EQ(utimensat(AT_FDCWD, target.c_str(), times, 0), 0);
  const char* saved = getenv("TZ");
  std::string old = saved ? saved : "";
  // In JST-9 local time is UTC plus nine hours, so the item must hold 12:04:06. The even second
  // avoids the two-second rounding of FAT times.
  setenv("TZ", "JST-9", 1);
  tzset();
  IShellLinkW* link = make();
  // The results are checked only after TZ is restored, so a failing ASSERT cannot leave the zone
  // changed.
  HRESULT set = link->SetPath(u"C:\\l\\dated.txt");
  HRESULT saved_link = save(link, u"C:\\l\\dated.lnk");
  link->Release();
  if (saved)
    setenv("TZ", old.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  ASSERT_EQ(set, S_OK);
  ASSERT_EQ(saved_link, S_OK);
  lqrtest::RunResult r = lqrtest::Run({"/usr/bin/lnkinfo", {host("dated.lnk").string()}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::string item_time;
  // Lines that carry "UTC" are the header's times. A line without it is the item's local time, and
  // the last such line wins.
  for (const std::string& line : r.lines())
    if (line.find("Modification time") != std::string::npos && line.find("UTC") == std::string::npos)
      item_time = line.substr(line.find(": ") + 2);
  EXPECT_EQ(item_time, "Jan 02, 2024 12:04:06") << r.out;
}

// Every length field too large, strings past the end, a zero header size, every truncation and
// random bytes: Load fails and the object keeps what it had.
TEST_F(ShellLinkFile, HostileAndTruncatedFilesFailToLoad) {
  IShellLinkW* writer = make();
  writer->SetPath(u"C:\\l\\target.exe");
  writer->SetWorkingDirectory(u"C:\\l");
  writer->SetArguments(u"-x");
  writer->SetIconLocation(u"C:\\l\\i.ico", 1);
  ASSERT_EQ(save(writer, u"C:\\l\\good.lnk"), S_OK);
  writer->Release();
  const std::string good = ScratchPrefix::read(host("good.lnk"));
  winapi::ShellLinkData parsed;
  ASSERT_TRUE(winapi::parse_shell_link(good, parsed));
  // ids is where the ID list's size field sits, right after the header. info skips that field and
  // the list to reach the LinkInfo block. strings adds LinkInfo's size, read from its low two
  // bytes.
  const size_t ids = 0x4C, info = ids + 2 + parsed.id_list.size();
  const size_t strings = info + (static_cast<unsigned char>(good[info]) | static_cast<unsigned char>(good[info + 1]) << 8);

  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases;
  // Copies good and writes value little-endian over width bytes at offset at, so each case breaks
  // exactly one field.
  auto patched = [&](const char* what, size_t at, unsigned value, int width) {
    std::string s = good;
    for (int i = 0; i < width; ++i) s[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    cases.push_back({what, s});
  };
  patched("zero header size", 0, 0, 4);
  patched("ID list size too large", ids, 0xFFFF, 2);
  patched("first item too large", ids + 2, 0xFFF0, 2);
  // Within LinkInfo, +0 is its size, +4 its header size, +12 the volume offset, +16 the base path
  // offset and +24 the suffix offset, each 32 bits.
  patched("LinkInfo size too large", info, 0x7FFFFFFF, 4);
  patched("LinkInfo size below its header", info, 8, 4);
  patched("LinkInfo header size too large", info + 4, 0x10000, 4);
  patched("volume offset too large", info + 12, 0x10000, 4);
  patched("base path offset past LinkInfo", info + 16, 0x10000, 4);
  patched("suffix offset past LinkInfo", info + 24, 0xFFFFFFF0, 4);
  patched("string count runs past the end", strings, 0xFFFF, 2);
  {
    // Dropping the last four bytes removes the zero terminal block, leaving the reader nothing to
    // stop at.
    std::string s = good;  // a string that swallows the terminal block
    s.resize(s.size() - 4);
    cases.push_back({"no terminal block", s});
  }
  {
    std::string s = good;
    s.resize(s.size() - 4);
    // Replaces the terminal block with a block header that claims 0x100 bytes when only its own 8
    // remain.
    put32(s, 0x100);  // an extra block larger than what is left
    put32(s, 0xA0000003);
    cases.push_back({"extra block past the end", s});
  }
  // Every proper prefix, from empty to one byte short, must fail to load.
  for (size_t n = 0; n < good.size(); ++n) cases.push_back({"truncated", good.substr(0, n)});
  // The fixed seed makes the same 200 inputs of 0 to 399 bytes on every run. Odd-numbered inputs
  // start with good's first 20 bytes: its header size and class ID.
  std::mt19937 random(12);
  for (int i = 0; i < 200; ++i) {
    std::string s(random() % 400, '\0');
    for (char& c : s) c = static_cast<char>(random());
    if (i % 2) s.replace(0, std::min<size_t>(s.size(), 20), good.substr(0, 20));  // past the header check
    cases.push_back({"random", s});
  }

  IShellLinkW* link = make();
  // Loading the good file first sets the arguments to -x. Every failed load below must leave that
  // value in place.
  ASSERT_EQ(load(link, u"C:\\l\\good.lnk"), S_OK);
  for (const Case& c : cases) {
    // The same host file is rewritten for each case and loaded through its C: path.
    ScratchPrefix::write(host("bad.lnk"), c.bytes);
    HRESULT hr = load(link, u"C:\\l\\bad.lnk");
    if (std::string(c.what) == "random" && SUCCEEDED(hr)) continue;  // random bytes may form a link
    EXPECT_TRUE(FAILED(hr)) << c.what << " " << c.bytes.size();
    WCHAR text[MAX_PATH];
    link->GetArguments(text, MAX_PATH);
    EXPECT_EQ(std::u16string(text), u"-x") << c.what << ": the object keeps what it had";
  }
  link->Release();
}

TEST_F(ShellLinkFile, TextsAreCutAtCharacterBoundariesOfTheCaller) {
  IShellLinkA* link = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                             reinterpret_cast<void**>(&link)),
            S_OK);
  // 0x95 0x5C is a lead byte and a trail byte. The trail equals a backslash, so a byte-wise cut
  // could split the character.
  link->SetArguments("ab\x95\x5C" "cd");  // "ab" + one CP932 character + "cd"
  // cch counts the terminator. With 4, "ab" fits but the two-byte character plus its NUL would
  // need 5, so the cut falls before it. With 7, all six bytes and the NUL fit.
  struct {
    int cch;
    const char* expected;
  } rows[] = {{1, ""}, {3, "ab"}, {4, "ab"}, {5, "ab\x95\x5C"}, {7, "ab\x95\x5C" "cd"}, {100, "ab\x95\x5C" "cd"}};
  for (auto row : rows) {
    char buffer[128];
    // The '#' fill shows where writing stopped: the byte at index cch must still be '#'.
    std::memset(buffer, '#', sizeof(buffer));
    EXPECT_EQ(link->GetArguments(buffer, row.cch), S_OK);
    EXPECT_STREQ(buffer, row.expected) << row.cch;
    EXPECT_EQ(buffer[row.cch], '#') << "nothing written past the buffer";
  }
  char buffer[4];
  // With no path set, GetPath returns S_FALSE and still writes an empty string.
  EXPECT_EQ(link->GetPath(buffer, 4, nullptr, 0), S_FALSE) << "no path set";
  EXPECT_STREQ(buffer, "");
  link->Release();
}

TEST_F(ShellLinkFile, ARefusedSaveLeavesTheOldFile) {
  IShellLinkW* link = make();
  link->SetPath(u"C:\\l\\a.exe");
  ASSERT_EQ(save(link, u"C:\\l\\keep.lnk"), S_OK);
  const std::string old = ScratchPrefix::read(host("keep.lnk"));
  link->SetPath(u"C:\\l\\b.exe");
  // Makes the existing link read-only for its owner, so replacing it must be refused even though
  // the folder stays writable.
  fs::permissions(host("keep.lnk"), fs::perms::owner_read);
  EXPECT_EQ(save(link, u"C:\\l\\keep.lnk"), E_ACCESSDENIED);
  // A folder carrying the link's name must be refused the same way rather than replaced.
  fs::create_directory(host("folder.lnk"));
  EXPECT_EQ(save(link, u"C:\\l\\folder.lnk"), E_ACCESSDENIED);
  fs::remove(host("folder.lnk"));
  EXPECT_EQ(ScratchPrefix::read(host("keep.lnk")), old);
  // After both refusals the folder must hold only keep.lnk, so no temporary file from a
  // rename-based write may remain.
  size_t entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(prefix_.dir() / "drive_c" / "l")) ++entries;
  EXPECT_EQ(entries, 1u) << "no temporary file left";
  link->Release();
}

// Resolve finds a target that moved or was renamed near where it was, or beside the link, and
// keeps the rest of the link; SLR_UPDATE saves it at once. Without a match, or told not to
// search, it fails and the link stays as it was.
TEST_F(ShellLinkFile, ResolveFindsAMovedTarget) {
  const fs::path c = prefix_.dir() / "drive_c";
  const std::u16string old_target = u"C:\\App\\Old\\tool.exe";
  struct Case {
    const char* what;
    const char* from;  // below drive_c
    const char* to;    // empty: deleted
    DWORD flags;
    const char16_t* found;  // null: Resolve fails
  };
  const Case cases[] = {
      {"its folder renamed", "App/Old", "App/New", SLR_NO_UI | SLR_UPDATE, u"C:\\App\\New\\tool.exe"},
      {"renamed in its folder", "App/Old/tool.exe", "App/Old/tool2.exe", SLR_NO_UI | SLR_UPDATE,
       u"C:\\App\\Old\\tool2.exe"},
      {"moved beside the link, not saved", "App/Old/tool.exe", "l/tool.exe", SLR_NO_UI, u"C:\\l\\tool.exe"},
      {"deleted", "App/Old/tool.exe", "", SLR_NO_UI | SLR_UPDATE, nullptr},
      {"not to be searched", "App/Old", "App/New", SLR_NO_UI | SLR_NOSEARCH | SLR_UPDATE, nullptr},
  };
  auto path_of = [&](IShellLinkW* link) {
    WCHAR text[MAX_PATH] = {};
    link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
    return std::u16string(text);
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case starts over: the old tree and any tool.exe beside the link are removed, then the
    // target is recreated.
    fs::remove_all(c / "App");
    fs::remove(c / "l" / "tool.exe");
    ScratchPrefix::write(c / "App/Old/tool.exe", "tool");
    // Same size, another time: not the target renamed.
    ScratchPrefix::write(c / "App/Old/same-size.bin", "1234");
    // This file has the same four-byte size as the target but is an hour older, so a search that
    // matched by size alone would pick it.
    fs::last_write_time(c / "App/Old/same-size.bin", fs::file_time_type::clock::now() - std::chrono::hours(1));
    IShellLinkW* link = make();
    ASSERT_EQ(link->SetPath(old_target.c_str()), S_OK);
    // The arguments must survive Resolve, showing that only the path changes.
    link->SetArguments(u"-x");
    ASSERT_EQ(save(link, u"C:\\l\\tool.lnk"), S_OK);
    link->Release();
    if (*k.to)
      fs::rename(c / k.from, c / k.to);
    else
      fs::remove(c / k.from);

    link = make();
    ASSERT_EQ(load(link, u"C:\\l\\tool.lnk"), S_OK);
    HRESULT hr = link->Resolve(nullptr, k.flags);
    // When no file is found, the stored path stays as it was and the result is
    // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND).
    std::u16string expected = k.found ? k.found : old_target;
    EXPECT_EQ(hr, k.found ? S_OK : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(path_of(link), expected);
    WCHAR args[16];
    link->GetArguments(args, 16);
    EXPECT_EQ(std::u16string(args), u"-x");
    link->Release();

    // A fresh object reading the file shows what Resolve wrote. The disk holds the new path only
    // when SLR_UPDATE was given and a match was found.
    link = make();
    ASSERT_EQ(load(link, u"C:\\l\\tool.lnk"), S_OK);
    EXPECT_EQ(path_of(link), (k.flags & SLR_UPDATE) ? expected : old_target) << "the file on disk";
    link->Release();
  }
}

}  // namespace
