// What the fuzz harnesses share: a failed property stops the run the way a sanitizer does
// (message, then abort, so libFuzzer keeps the input), inputs split into fields, and one scratch
// prefix per process.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lqrfuzz {

// Aborts with the message when the property does not hold.
void require(bool holds, std::string_view what);
[[noreturn]] void fail(std::string_view what);

// With LQR_FUZZ_TRACE set, harnesses print what they did with each input (to see a seed work).
bool tracing();
void trace(const std::string& what);

// Faults found by fuzzing, reported to the owners of the code and not fixed yet, by name:
// true while the fault is open and LQR_FUZZ_STRICT is unset. A harness skips the property
// the fault breaks while this says so, so that the short runs in CI keep finding everything
// else; the fix removes the name from the list in fuzz_support.cpp.
bool open_fault(std::string_view name);

// The input as text, split at NUL bytes into at most `fields` parts (the last keeps the rest);
// missing parts are empty.
std::vector<std::string> split_fields(const uint8_t* data, size_t size, size_t fields);

// Reads little-endian numbers and counted byte strings; past the end everything reads as 0/empty.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : p_(data), n_(size) {}
  uint8_t u8();
  uint16_t u16();
  std::string take(size_t n);  // up to n bytes
  std::string rest();
  size_t left() const { return n_ - pos_; }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
};

// One Windows prefix in a fresh temporary folder for the whole process ($WINEPREFIX points at
// it; removed at exit). Made on first use.
const std::filesystem::path& scratch_root();
std::filesystem::path drive_c();
// The Windows path of a host path (through drive Z:), in the ANSI code page.
std::string windows_path(const std::filesystem::path& host);

// Empties a folder (made if missing).
void reset_folder(const std::filesystem::path& dir);

// A host file's bytes (empty when it cannot be read); writes bytes into a host file.
std::string read_host(const std::filesystem::path& p);
void write_host(const std::filesystem::path& p, std::string_view bytes);

// Whether p lies below dir (lexically).
bool inside(const std::filesystem::path& p, const std::filesystem::path& dir);

// What an extraction may leave in `run`, the harness's folder: the harness's own files `own`,
// the destination `dest` with the folders on the way to it, and what lies below dest. Anything
// else, and any "extracted PATH" line of the library's output that resolves outside dest,
// fails the run.
void require_confined(const std::filesystem::path& run, const std::filesystem::path& dest,
                      const std::vector<std::filesystem::path>& own, const std::string& output);

// The library's output text: lines ended by CR LF, no other control character (a name from an
// archive could otherwise send escape sequences or line breaks to a terminal).
void require_printable(std::string_view text, const std::string& what);

// A destination eight folders below `run`, so that a name climbing out of it still lands inside
// `run`, where require_confined finds it. Made (without its last folder, "dest").
std::filesystem::path deep_destination(const std::filesystem::path& run);

}  // namespace lqrfuzz
