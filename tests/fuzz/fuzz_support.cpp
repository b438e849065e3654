#include "fuzz_support.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "temp_dir.h"
#include "test_prefix.h"
#include "windows.h"

namespace lqrfuzz {

void fail(std::string_view what) {
  std::fprintf(stderr, "\n== property failed: %.*s\n", int(what.size()), what.data());
  std::fflush(stderr);
  std::abort();
}

void require(bool holds, std::string_view what) {
  if (!holds) fail(what);
}

bool tracing() {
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
  static const bool strict = std::getenv("LQR_FUZZ_STRICT") != nullptr;
  if (strict) return false;
  for (std::string_view f : kOpenFaults)
    if (f == name) return true;
  return false;
}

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

uint8_t Bytes::u8() { return pos_ < n_ ? p_[pos_++] : 0; }

uint16_t Bytes::u16() {
  uint16_t lo = u8();
  return uint16_t(lo | u8() << 8);
}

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
    std::atexit([] { g_prefix.reset(); });
  }
  return g_prefix->root();
}

std::filesystem::path drive_c() {
  scratch_root();
  return g_prefix->drive_c();
}

std::string windows_path(const std::filesystem::path& host) {
  std::string s = "Z:" + host.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  // Host names are UTF-8; the scratch folder's are ASCII, so no conversion is needed.
  return s;
}

void reset_folder(const std::filesystem::path& dir) {
  lqrtest::RemoveTree(dir);
  std::filesystem::create_directories(dir);
}

}  // namespace lqrfuzz
