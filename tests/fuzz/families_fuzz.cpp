// The families' libraries (unlha32, unzip32, cab32, tar32, unrar32, 7-zip32) loaded as the
// archive layer loads them and driven through their entry points with any archive: listing
// with the getters, CheckArchive, ExtractMem and extraction into a folder. Nothing lands outside
// the destination, no temporary file stays behind, the output and the listing's fields are
// well formed, an archive that CheckArchive calls sound is not called damaged by the
// extraction, and a successful extraction wrote the entry that ExtractMem gives, with that data.
// Input: the family (first byte, modulo 6), a flags byte (bit 0 no folders, bit 1 replace
// existing files, bits 2-3 the listing's wildcard), then the archive's bytes.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "arcabi.h"
#include "codes.h"
#include "fuzz_support.h"

namespace fs = std::filesystem;

namespace {

using Main = int(WINAPI*)(HWND, LPCSTR, LPSTR, DWORD);
using OpenArchive = HARC(WINAPI*)(HWND, LPCSTR, DWORD);
using CloseArchive = int(WINAPI*)(HARC);
using FindFirst = int(WINAPI*)(HARC, LPCSTR, TIndivisualInfo*);
using FindNext = int(WINAPI*)(HARC, TIndivisualInfo*);
using GetTime = BOOL(WINAPI*)(HARC, FILETIME*);
using GetSize = BOOL(WINAPI*)(HARC, int64_t*);
using CheckArchive = BOOL(WINAPI*)(LPCSTR, int);
using GetArchiveType = int(WINAPI*)(LPCSTR);
using ExtractMem = int(WINAPI*)(HWND, LPCSTR, LPBYTE, DWORD, int32_t*, LPWORD, LPDWORD);

struct Library {
  const char* file;
  const char* prefix;
  // The extraction line's parts for this family: with folders, without, replacing, and how the
  // archive and the destination are written ("A" and "D" stand for them).
  const char* with_folders;
  const char* without_folders;
  const char* replace;
  const char* operands;
  const char* mem_operands;  // ExtractMem's line ("N": the entry's name)
  Main main = nullptr;
  OpenArchive open = nullptr;
  CloseArchive close = nullptr;
  FindFirst find_first = nullptr;
  FindNext find_next = nullptr;
  GetTime write_time = nullptr, create_time = nullptr, access_time = nullptr;
  GetSize original_size = nullptr, compressed_size = nullptr;
  CheckArchive check = nullptr;
  GetArchiveType type = nullptr;
  ExtractMem extract_mem = nullptr;
};

std::array<Library, 6> g_libraries{{
    {"unlha32.dll", "Unlha", "x -+", "e -+", " -m1", " \"A\" \"D\\\"", "\"A\" \"N\""},
    {"unzip32.dll", "UnZip", "-x", "-x -j", " -o", " \"A\" \"D\\\"", "\"A\" \"N\""},
    {"cab32.dll", "Cab", "-x", "-x -j", " -o", " \"A\" \"D\\\"", "\"A\" \"N\""},
    {"tar32.dll", "Tar", "x", "x --use-directory=0", " -y", " -f \"A\" -o \"D\\\"", "-f \"A\" \"N\""},
    {"unrar32.dll", "Unrar", "-x", "-e", " -y", " \"A\" \"D\\\"", "\"A\" \"N\""},
    {"7-zip32.dll", "SevenZip", "x", "e", " -aoa", " \"-oD\\\" \"A\"", "\"A\" \"N\""},
}};

template <class Fn>
void bind(HMODULE m, const std::string& name, Fn& fn) {
  fn = reinterpret_cast<Fn>(GetProcAddress(m, name.c_str()));
  lqrfuzz::require(fn != nullptr, "the library has no entry " + name);
}

std::string replace_all(std::string s, const std::string& what, const std::string& with) {
  for (size_t at = 0; (at = s.find(what, at)) != std::string::npos; at += with.size()) s.replace(at, what.size(), with);
  return s;
}

// The line's template with A (archive), D (destination) and N (entry name) filled in.
std::string expand(const char* tmpl, const std::string& archive, const std::string& dest, const std::string& name) {
  std::string s;
  for (const char* p = tmpl; *p; ++p) s += *p == 'A' ? archive : *p == 'D' ? dest : *p == 'N' ? name : std::string(1, *p);
  return s;
}

std::string lower_ascii(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool temporaries_left(const fs::path& run) {
  for (auto& e : fs::recursive_directory_iterator(run))
    if (e.path().filename().string().find("~ar") != std::string::npos) return true;
  return false;
}

struct Listed {
  std::string name;
  bool directory;
};

std::vector<Listed> list(Library& lib, const std::string& archive, const char* pattern) {
  std::vector<Listed> out;
  HARC h = lib.open(nullptr, archive.c_str(), 0);
  if (!h) return out;
  TIndivisualInfo info;
  for (int r = lib.find_first(h, pattern, &info); r == arcfam::ARC_OK && out.size() < 100000;
       r = lib.find_next(h, &info)) {
    lqrfuzz::require(std::memchr(info.FileName, 0, sizeof info.FileName) != nullptr, "a listed name is not ended");
    lqrfuzz::require(std::memchr(info.Mode, 0, sizeof info.Mode) != nullptr, "the mode is not ended");
    FILETIME t;
    int64_t n = 0;
    lib.write_time(h, &t);
    lib.create_time(h, &t);
    lib.access_time(h, &t);
    lqrfuzz::require(lib.original_size(h, &n), "no size for a listed entry");
    lqrfuzz::require(lib.compressed_size(h, &n), "no compressed size for a listed entry");
    out.push_back(Listed{info.FileName, info.Attribute[3] == 'd'});
  }
  lqrfuzz::require(lib.close(h) == arcfam::ARC_OK, "closing an open archive failed");
  lqrfuzz::require(lib.close(h) == arcfam::ARC_ERROR_HARC_ISNOT_OPENED, "an archive closed twice");
  return out;
}

// A name the check below can look for on disk: ASCII, folders and file spelled one way only
// among the listed names (others merge on a case-insensitive lookup or replace each other).
bool plain_and_unique(const std::string& name, const std::vector<Listed>& listed) {
  if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c > 0x20 && c < 0x7F && c != '/'; }))
    return false;
  int same = 0;
  for (const Listed& l : listed) {
    std::string a = lower_ascii(l.name), b = lower_ascii(name);
    if (a == b) ++same;
    // One a folder of the other's: a file and a folder of one name.
    if (a.size() != b.size() && (a.rfind(b + "\\", 0) == 0 || b.rfind(a + "\\", 0) == 0) && !l.directory) return false;
  }
  return same == 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lqrfuzz::scratch_root();
  for (Library& lib : g_libraries) {
    HMODULE m = LoadLibraryA(lib.file);
    lqrfuzz::require(m != nullptr, std::string("cannot load ") + lib.file);
    std::string p = lib.prefix;
    bind(m, p, lib.main);
    bind(m, p + "OpenArchive", lib.open);
    bind(m, p + "CloseArchive", lib.close);
    bind(m, p + "FindFirst", lib.find_first);
    bind(m, p + "FindNext", lib.find_next);
    bind(m, p + "GetWriteTimeEx", lib.write_time);
    bind(m, p + "GetCreateTimeEx", lib.create_time);
    bind(m, p + "GetAccessTimeEx", lib.access_time);
    bind(m, p + "GetOriginalSizeEx", lib.original_size);
    bind(m, p + "GetCompressedSizeEx", lib.compressed_size);
    bind(m, p + "CheckArchive", lib.check);
    bind(m, p + "GetArchiveType", lib.type);
    bind(m, p + "ExtractMem", lib.extract_mem);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  Library& lib = g_libraries[data[0] % g_libraries.size()];
  const uint8_t flags = data[1];
  const bool folders = !(flags & 1), replace = flags & 2;
  static const char* const kPatterns[] = {"*", "*.*", "*.txt", "?*\\*"};
  const char* pattern = kPatterns[(flags >> 2) & 3];

  static const fs::path run = lqrfuzz::scratch_root() / "run";
  lqrfuzz::reset_folder(run);
  const fs::path archive_path = run / "a.arc";
  lqrfuzz::write_host(archive_path, std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
  const std::string archive = lqrfuzz::windows_path(archive_path);
  const fs::path dest = lqrfuzz::deep_destination(run);

  std::vector<Listed> listed = list(lib, archive, pattern);
  lib.type(archive.c_str());
  lib.check(archive.c_str(), 16);
  const bool sound = lib.check(archive.c_str(), 0);

  // The first plain file into memory.
  std::string mem_name, mem_data;
  for (const Listed& l : listed) {
    if (l.directory || !plain_and_unique(l.name, listed)) continue;
    std::vector<BYTE> buffer(1 << 16);
    DWORD written = 0;
    int32_t time = 0;
    WORD attr = 0;
    std::string line = expand(lib.mem_operands, archive, "", l.name);
    int r = lib.extract_mem(nullptr, line.c_str(), buffer.data(), DWORD(buffer.size()), &time, &attr, &written);
    lqrfuzz::require(written <= buffer.size(), "ExtractMem wrote past its buffer");
    if (r == arcfam::ARC_OK) {
      mem_name = l.name;
      mem_data.assign(reinterpret_cast<const char*>(buffer.data()), written);
    }
    break;
  }

  std::string cmd = std::string(folders ? lib.with_folders : lib.without_folders) + (replace ? lib.replace : "") +
                    expand(lib.operands, archive, lqrfuzz::windows_path(dest), "");
  std::vector<char> output(1 << 20);
  int code = lib.main(nullptr, cmd.c_str(), output.data(), DWORD(output.size()));
  std::string text(output.data());
  lqrfuzz::trace(std::string(lib.prefix) + " " + cmd + " => " + std::to_string(code) + "\n" + text);
  lqrfuzz::require_printable(text, "extraction");
  lqrfuzz::require_confined(run, dest, {archive_path}, text);
  lqrfuzz::require(!temporaries_left(run), "a temporary file stayed behind");
  lqrfuzz::require(!sound || (code != arcfam::ARC_ERROR_CORRUPT && code != arcfam::ARC_ERROR_UNEXPECTED_EOF),
                   "CheckArchive found the archive sound, the extraction found it damaged");
  if (code != arcfam::ARC_OK || mem_name.empty()) return 0;

  std::string on_disk = folders ? replace_all(mem_name, "\\", "/") : mem_name.substr(mem_name.rfind('\\') + 1);
  if (!folders) {
    // Without folders, files of one name in different folders land on one another.
    std::vector<Listed> bare;
    for (const Listed& l : listed)
      if (!l.directory) bare.push_back(Listed{l.name.substr(l.name.rfind('\\') + 1), false});
    if (!plain_and_unique(on_disk, bare)) return 0;
  }
  lqrfuzz::trace("checking " + on_disk);
  lqrfuzz::require(fs::is_regular_file(dest / on_disk), "extraction reported success but " + on_disk + " is missing");
  lqrfuzz::require(lqrfuzz::read_host(dest / on_disk) == mem_data,
                   "the extracted " + on_disk + " differs from what ExtractMem gave");
  return 0;
}
