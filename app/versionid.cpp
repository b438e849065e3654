#include "versionid.h"

#include <iterator>

#include <windows.h>
#include <fileapi.h>

#include "filebytereader.h"

namespace {
// The block size of the identification rule.
constexpr int32_t kSumBlock = 128;

// The plain sum of a block's bytes other than 0xFF: at most 128 * 0xFE, so it fits 16 bits.
uint32_t BlockSum(const uint8_t* bytes, int32_t count) {
  uint32_t sum = 0;
  for (int32_t i = 0; i < count; ++i) sum += bytes[i] == 0xFF ? 0u : bytes[i];
  return sum;
}
}  // namespace

int32_t ComputeFileSum(const std::string& path) {
  TFileByteReader reader(path, kSumBlock);
  if (reader.Open("rb") != TFileByteReader::rcOk) return 0;
  uint32_t sum = 0;
  for (;;) {
    int32_t count = reader.ReadBlock();
    if (count <= 0) break;
    // 0xFF bytes never count: the known sums were taken that way. Folding once after adding a
    // block's sum (below 0x10000) gives what folding after every byte gives: both keep the
    // value modulo 0xFFFF and never let a non-zero sum become 0.
    sum += BlockSum(reader.Block(), count);
    if (sum > 0xFFFF) sum = (sum >> 16) + (sum & 0xFFFF);
  }
  reader.Close();
  return static_cast<int32_t>(sum);
}

bool TFileIdentity::Read(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  bool ok = GetFileInformationByHandle(h, &info) != FALSE;
  CloseHandle(h);
  if (!ok || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  Volume = info.dwVolumeSerialNumber;
  Index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  Size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  Written = (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
  return true;
}

int32_t TFileSumMemo::Sum(const std::string& path) {
  TFileIdentity identity;
  if (!identity.Read(path)) return ComputeFileSum(path);
  if (FValid && identity == FIdentity) return FSum;
  // The identity is taken before the reading, so a file changed during it is read again.
  FSum = ComputeFileSum(path);
  FIdentity = identity;
  FValid = true;
  return FSum;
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
