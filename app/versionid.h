// Version identification: the installed release is known by a 16-bit checksum of its main
// executable, looked up in a table of the releases this package knows.
#pragma once
#include <cstdint>
#include <string>

enum TVersionState : int32_t { vsUnlisted = 0, vsUpdatable = 1, vsCurrent = 2 };

// Positions 1-4: releases this package updates; position 5: the release it installs.
inline constexpr int32_t KnownSums[5] = {0x15E1, 0x90B0, 0xF245, 0x77DC, 0x0D02};

// The sum of the file's bytes other than 0xFF, folded into 16 bits end-around-carry style
// (0 for an empty or unreadable file):  "abc" => 0x0126.
int32_t ComputeFileSum(const std::string& path);

// Which file a path names and its state: the same volume, file index, size and last write time
// mean the same, unchanged file.
struct TFileIdentity {
  uint32_t Volume = 0;
  uint64_t Index = 0;
  uint64_t Size = 0;
  uint64_t Written = 0;
  // false when the path names no readable file.
  bool Read(const std::string& path);
  bool operator==(const TFileIdentity&) const = default;
};

// Discovery and the Update button both identify the executable: the second asks for the sum of
// the file the first already read, unless it was replaced or changed in between.
class TFileSumMemo {
 public:
  int32_t Sum(const std::string& path);

 private:
  bool FValid = false;
  TFileIdentity FIdentity;
  int32_t FSum = 0;
};
TVersionState ClassifySum(int32_t sum);
// Operating-system major version 6 or later.
bool IsVistaOrLater();
