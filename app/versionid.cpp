#include "versionid.h"

#include <iterator>

#include <windows.h>

#include "filebytereader.h"

int32_t ComputeFileSum(const std::string& path) {
  TFileByteReader reader(path, 128);
  if (reader.Open("rb") != TFileByteReader::rcOk) return 0;
  uint32_t sum = 0;
  for (;;) {
    int32_t count = reader.ReadBlock();
    if (count <= 0) break;
    for (int32_t i = 0; i < count; ++i) {
      int32_t byte = reader.NextByte();
      // 0xFF bytes never count: the known sums were taken that way.
      if (byte == 0xFF) continue;
      sum += static_cast<uint32_t>(byte);
      if (sum > 0xFFFF) sum = (sum >> 16) + (sum & 0xFFFF);
    }
  }
  reader.Close();
  return static_cast<int32_t>(sum);
}

TVersionState ClassifySum(int32_t sum) {
  for (size_t i = 0; i < std::size(KnownSums); ++i)
    if (KnownSums[i] == sum) return i < 4 ? vsUpdatable : vsCurrent;
  return vsUnlisted;
}

bool IsVistaOrLater() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return false;
  return info.dwMajorVersion >= 6;
}
