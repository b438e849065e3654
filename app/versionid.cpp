#include "versionid.h"

#include <algorithm>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <windows.h>
#include <fileapi.h>

#include "filebytereader.h"

namespace {
// The block size of the identification rule.
constexpr int32_t kSumBlock = 128;
constexpr int32_t kBlocksPerRead = 512;

// The plain sum of a block's bytes other than 0xFF: at most 128 * 0xFE, so it fits 16 bits.
uint32_t BlockSum(const uint8_t* bytes, int32_t count) {
  uint32_t sum = 0;
  int32_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: 0xFF bytes zeroed, the rest summed in two halves by psadbw.
  const __m128i ff = _mm_set1_epi8(static_cast<char>(0xFF));
  __m128i total = _mm_setzero_si128();
  for (; i + 16 <= count; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    v = _mm_andnot_si128(_mm_cmpeq_epi8(v, ff), v);
    total = _mm_add_epi64(total, _mm_sad_epu8(v, _mm_setzero_si128()));
  }
  sum = static_cast<uint32_t>(_mm_cvtsi128_si32(total) + _mm_cvtsi128_si32(_mm_srli_si128(total, 8)));
#endif
  for (; i < count; ++i) sum += bytes[i] == 0xFF ? 0u : bytes[i];
  return sum;
}
}  // namespace

int32_t ComputeFileSum(const std::string& path) {
  // Read many blocks at a time; the sum still goes block by block, as the rule has it.
  TFileByteReader reader(path, kSumBlock * kBlocksPerRead);
  if (reader.Open("rb") != TFileByteReader::rcOk) return 0;
  uint32_t sum = 0;
  for (;;) {
    int32_t count = reader.ReadBlock();
    if (count <= 0) break;
    // 0xFF bytes never count: the known sums were taken that way. Folding once after adding a
    // block's sum (below 0x10000) gives what folding after every byte gives: both keep the
    // value modulo 0xFFFF and never let a non-zero sum become 0.
    for (int32_t at = 0; at < count; at += kSumBlock) {
      sum += BlockSum(reader.Block() + at, std::min(kSumBlock, count - at));
      if (sum > 0xFFFF) sum = (sum >> 16) + (sum & 0xFFFF);
    }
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
