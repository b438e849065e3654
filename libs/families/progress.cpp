/*
 * Feeds the shared progress reporter with this library's window class and the request's options.
 * For each entry it fills the extended progress record with names, sizes, attributes and the
 * family's Mode.
 */
#include "progress.h"

#include <algorithm>

#include "family.h"
#include "textconv.h"

namespace arcfam {

Progress::Progress(HWND caller, const Request& r, uint64_t total)
    : reporter_(family().window_class, caller, r.quiet, r.op != Op::Extract, r.archive, total) {}

void Progress::entry(const EntryInfo& e, const std::string& source, const std::string& dest) {
  // When nothing receives progress, the record is not filled at all.
  if (!reporter_.active()) return;
  // A negative size is reported as 0.
  reporter_.entry(e.name, static_cast<uint64_t>(std::max<int64_t>(e.size, 0)));
  TExtractingInfoEx& info = reporter_.info();
  info = TExtractingInfoEx{};
  // The record's fields are 32 bits wide, so sizes of 4 GiB or more are reported as 0xFFFFFFFF.
  info.FileSize = static_cast<DWORD>(std::min<int64_t>(e.size, 0xFFFFFFFFll));
  copy_field(info.SourceFileName, sizeof info.SourceFileName, source);
  copy_field(info.DestFileName, sizeof info.DestFileName, dest);
  info.CompressedSize = static_cast<DWORD>(std::min<int64_t>(e.compressed, 0xFFFFFFFFll));
  attribute_text(e.attributes, info.Attribute);
  copy_field(info.Mode, sizeof info.Mode, family().mode);
}

}  // namespace arcfam
