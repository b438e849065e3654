// The pieces of `lqr-prefix demo`: the installed release, the update package, and the helpers
// that write them through the Windows API.
#pragma once
#include <string>
#include <vector>

namespace lqr_prefix::demo {

struct DemoFile {
  std::string name;   // relative Windows path ("Help\\images\\logo.png"), ANSI code page
  std::string bytes;
};

// The files of the installed release that the updater updates (its LQRay.exe has the checksum
// 0x15E1), including the ones the update removes and a file of the user's.
std::vector<DemoFile> installed_files();
// The files of the update package, below its folder "LQRPack": the new release (LQRay.exe with
// the checksum 0x0D02), its manuals, read-me files and its own System.ini.
std::vector<DemoFile> package_files();

// The package's password, the one the updater extracts it with.
inline constexpr const char* kPackagePassword = "K3B7F1G5J9M";

// Prints "<what> <path>" (path converted to UTF-8): the demo's one line per thing it made.
void report(const std::string& what, const std::string& path);
// Creates the folder and its missing parents, reporting each unless `quiet`; false with the
// error code set when it cannot.
bool make_folder(const std::string& path, bool quiet = false);
// Writes the file (folders made) whole and durably (WriteFileAtomically); reports it and the
// folders it made unless `quiet`. Raises EFCreateError, naming the file, when it cannot.
void write_file(const std::string& path, const std::string& bytes, bool quiet = false);

// Writes `archive`, a Yz1 archive protected with kPackagePassword holding the files below
// "LQRPack", through the Yz1 library. False with the error code set when it cannot; the
// library's own message then goes to stderr. A file of the package that cannot be laid out
// raises as write_file does.
bool make_package(const std::string& archive, const std::vector<DemoFile>& files);

}  // namespace lqr_prefix::demo
