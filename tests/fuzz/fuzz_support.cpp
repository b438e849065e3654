/*
 * Holds the helpers the harnesses share: property checks that print and abort, trace output
 * switched on by an environment variable, the list of open faults, input splitting and a
 * little-endian byte reader, and the per-process scratch prefix with its path helpers.
 * scratch_root makes the prefix on its first call, and drive_c calls it first. require_confined
 * checks two things: the files left in the run folder, using inside for lexical containment, and
 * the paths the library printed, resolved through host_of.
 */
#include "fuzz_support.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "pathmap.h"
#include "temp_dir.h"
#include "test_prefix.h"
#include "windows.h"

namespace lqrfuzz {

// The flush keeps the message ahead of the abort, which runs no atexit handlers, so the scratch
// prefix's cleanup is skipped as well.
void fail(std::string_view what) {
  std::fprintf(stderr, "\n== property failed: %.*s\n", int(what.size()), what.data());
  std::fflush(stderr);
  std::abort();
}

void require(bool holds, std::string_view what) {
  if (!holds) fail(what);
}

bool tracing() {
  // Read once per process; changing the variable after the first call has no effect.
  static const bool on = std::getenv("LQR_FUZZ_TRACE") != nullptr;
  return on;
}

void trace(const std::string& what) {
  if (tracing()) std::fprintf(stderr, "%s\n", what.c_str());
}

namespace {
// docs/fuzzing.md lists them with their reproducers.
// None is open now; with one, this is: constexpr std::string_view kOpenFaults[] = {"name"};
constexpr std::array<std::string_view, 0> kOpenFaults{};
}  // namespace

bool open_fault(std::string_view name) {
  // With LQR_FUZZ_STRICT set, every fault reads as closed, so the harnesses check every property.
  static const bool strict = std::getenv("LQR_FUZZ_STRICT") != nullptr;
  if (strict) return false;
  // kOpenFaults is empty, so the loop body never runs and any name gives false.
  for (std::string_view f : kOpenFaults)
    if (f == name) return true;
  return false;
}

// Splits at most fields-1 times, so the last field keeps any later NULs. For example, "a\0b\0c"
// with 2 fields gives "a" and "b\0c"; with 4 fields it gives "a", "b", "c" and "", because resize
// pads with empty strings.
std::vector<std::string> split_fields(const uint8_t* data, size_t size, size_t fields) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> out;
  while (out.size() + 1 < fields) {
    size_t nul = in.find('\0');
    if (nul == std::string_view::npos) break;
    out.emplace_back(in.substr(0, nul));
    in.remove_prefix(nul + 1);
  }
  out.emplace_back(in);
  out.resize(fields);
  return out;
}

// Past the end it returns 0 without advancing, so pos_ never passes n_.
uint8_t Bytes::u8() { return pos_ < n_ ? p_[pos_++] : 0; }

// Low byte first: 34 12 gives 0x1234. lo is read in its own statement so that the two u8 calls run
// in a fixed order.
uint16_t Bytes::u16() {
  uint16_t lo = u8();
  return uint16_t(lo | u8() << 8);
}

// Clamps n to what is left, so on an exhausted reader this returns an empty string.
std::string Bytes::take(size_t n) {
  n = std::min(n, n_ - pos_);
  std::string s(reinterpret_cast<const char*>(p_ + pos_), n);
  pos_ += n;
  return s;
}

std::string Bytes::rest() { return take(n_ - pos_); }

namespace {
// Deliberately never freed before exit: the harness may abort at any point; the destructor
// removes the folder when the run ends normally.
std::unique_ptr<lqrtest::ScratchPrefix> g_prefix;
}  // namespace

const std::filesystem::path& scratch_root() {
  if (!g_prefix) {
    g_prefix = std::make_unique<lqrtest::ScratchPrefix>("lqr-fuzz");
    // Registered only on the first call, so the handler runs once at normal exit.
    std::atexit([] { g_prefix.reset(); });
  }
  return g_prefix->root();
}

std::filesystem::path drive_c() {
  scratch_root();
  return g_prefix->drive_c();
}

// For an absolute host path, /tmp/r/a.arc becomes Z:\tmp\r\a.arc.
std::string windows_path(const std::filesystem::path& host) {
  std::string s = "Z:" + host.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  // Host names are UTF-8; the scratch folder's are ASCII, so no conversion is needed.
  return s;
}

void reset_folder(const std::filesystem::path& dir) {
  // Removing and then recreating leaves dir empty whether or not it existed.
  lqrtest::RemoveTree(dir);
  std::filesystem::create_directories(dir);
}

// A file that cannot be opened reads as empty, the same as an empty file.
std::string read_host(const std::filesystem::path& p) {
  std::string s;
  if (FILE* f = std::fopen(p.c_str(), "rb")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

void write_host(const std::filesystem::path& p, std::string_view bytes) {
  FILE* f = std::fopen(p.c_str(), "wb");
  require(f != nullptr, "cannot write into the scratch folder: " + p.string());
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

bool inside(const std::filesystem::path& p, const std::filesystem::path& dir) {
  // p equal to dir gives ".", which counts as inside. A path leaving dir starts with "..", and an
  // empty result counts as outside.
  std::filesystem::path rel = p.lexically_relative(dir);
  return !rel.empty() && *rel.begin() != "..";
}

namespace {
// Where a Windows path written by a library lies on the host, links and ".." resolved.
std::optional<std::filesystem::path> host_of(const std::string& win) {
  std::string unix_path;
  DWORD error;
  if (!winapi::windows_to_unix(win, unix_path, error)) return std::nullopt;
  std::error_code ec;
  // On error, ec is set and the returned path is empty.
  return std::filesystem::weakly_canonical(unix_path, ec);
}
}  // namespace

void require_confined(const std::filesystem::path& run, const std::filesystem::path& dest,
                      const std::vector<std::filesystem::path>& own, const std::string& output) {
  namespace fs = std::filesystem;
  // An entry passes if it is a harness file in own, a folder on the way to dest (inside(dest, p)),
  // dest itself, or lies below it. run/l1/l2 passes as such a folder, while run/up.txt fails.
  for (auto it = fs::recursive_directory_iterator(run); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& p = it->path();
    bool ours = std::find(own.begin(), own.end(), p) != own.end() || (it->is_directory() && inside(dest, p)) ||
                p == dest || inside(p, dest);
    require(ours, "extraction wrote outside the destination: " + p.string());
  }
  // Canonical, so that it compares with host_of's canonical results.
  fs::path real_dest = fs::weakly_canonical(dest);
  // Takes the text between "extracted " (10 characters) and the next CR LF as a Windows path. With
  // no CR LF, end is npos, substr takes the rest and the loop ends.
  for (size_t at = 0; (at = output.find("extracted ", at)) != std::string::npos;) {
    size_t end = output.find("\r\n", at);
    // Only a line of its own: an entry name quoted in another line may hold the same words.
    if (at != 0 && (at < 2 || output.compare(at - 2, 2, "\r\n") != 0)) {
      // Jumping to the line end also skips any further "extracted " in that line.
      at = end;
      continue;
    }
    std::string win = output.substr(at + 10, end - at - 10);
    at = end;
    std::optional<fs::path> host = host_of(win);
    require(host && inside(*host, real_dest), "extracted outside the destination: " + win);
  }
}

void require_printable(std::string_view text, const std::string& what) {
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // A CR counts only before an LF, and an LF only after a CR. Bytes of 0x80 and above pass.
    bool line_end = (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') || (c == '\n' && i > 0 && text[i - 1] == '\r');
    require(line_end || (c >= 0x20 && c != 0x7F), what + " prints a control character");
  }
}

std::filesystem::path deep_destination(const std::filesystem::path& run) {
  std::filesystem::path dest = run;
  // The result is run/l1/.../l8/dest, and the extraction creates dest itself.
  for (const char* level : {"l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8"}) dest /= level;
  std::filesystem::create_directories(dest);
  return dest / "dest";
}

}  // namespace lqrfuzz
