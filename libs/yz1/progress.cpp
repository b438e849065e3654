#include "progress.h"

#include <algorithm>

#include "textconv.h"

namespace yz1 {

// Creates the reporter for one run and, before each entry's messages, refills the shared info
// record that describes that entry.
Progress::Progress(HWND caller, const Command& cmd, uint64_t total)
    : reporter_("Yz1ProgressWindow", caller, cmd.quiet, cmd.verb == 'c', cmd.archive, total) {}

void Progress::entry(const EntryInfo& e, const std::string& source, const std::string& dest, const char* mode,
                     uint64_t compressed) {
  // With no receiver the record is left as it was.
  if (!active()) return;
  // The entry's name as stored, in the code page, with Windows separators.
  std::string name = utf8_to_acp_lossy(e.name);
  for (char& c : name)
    if (c == '/') c = '\\';
  reporter_.entry(name, e.size);
  Yz1ExtractingInfoEx& info = reporter_.info();
  // The record is reset first so no field carries over from the previous entry.
  info = Yz1ExtractingInfoEx{};
  info.FileSize = DWORD(std::min<uint64_t>(e.size, 0xFFFFFFFFu));
  copy_field(info.SourceFileName, sizeof info.SourceFileName, source);
  copy_field(info.DestFileName, sizeof info.DestFileName, dest);
  info.CompressedSize = DWORD(std::min<uint64_t>(compressed, 0xFFFFFFFFu));
  info.Crc = e.crc;
  // Ratio is in thousandths and sizes are capped at 32 bits: 300 stored bytes of 1000 give 300; an
  // empty entry gives 0.
  info.Ratio = WORD(e.size ? std::min<uint64_t>(compressed * 1000 / e.size, 0xFFFF) : 0);
  info.DosDate = e.dos_date;
  info.DosTime = e.dos_time;
  attribute_text(e.attributes, info.Attribute);
  copy_field(info.Mode, sizeof info.Mode, mode);
}

}  // namespace yz1
