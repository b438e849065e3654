// Writes the update benchmark's files below DIR: install/ (an installed release with
// executables and manuals of several MB) and package/LQRPack/ (the new release). The bytes
// come from a seeded generator and compress about as well as programs do.
//   update-bench-files DIR
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Content(uint64_t seed, size_t size) {
  uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  // A vocabulary of 512 eight-byte words, drawn from with an occasional random word between.
  std::string words;
  for (int i = 0; i < 512; ++i)
    for (int b = 0; b < 8; ++b) words += static_cast<char>(next() & 0xFF);
  std::string bytes;
  bytes.reserve(size + 8);
  while (bytes.size() < size) {
    uint64_t r = next();
    if ((r & 7) == 0) {
      for (int b = 0; b < 8; ++b) bytes += static_cast<char>((r >> (8 * b)) & 0xFF);
    } else {
      bytes.append(words, ((r >> 8) % 512) * 8, 8);
    }
  }
  bytes.resize(size);
  return bytes;
}

// The bytes made to have the checksum the updater identifies releases by (bytes other than
// 0xFF added up, folded into 16 bits end-around).
std::string WithSum(std::string bytes, unsigned target) {
  unsigned sum = 0;
  for (unsigned char c : bytes) {
    if (c == 0xFF) continue;
    sum += c;
    if (sum > 0xFFFF) sum = (sum >> 16) + (sum & 0xFFFF);
  }
  unsigned rest = target >= sum ? target - sum : target + 0xFFFF - sum;
  for (; rest >= 0xFE; rest -= 0xFE) bytes += '\xFE';
  if (rest) bytes += static_cast<char>(rest);
  return bytes;
}

void Put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

const char* const kIniFiles[] = {"English.ini", "Italiano.ini", "Japanese.ini", "Francais.ini", "Spanish.ini",
                                 "Cesky.ini",   "Language.ini", "Deutsch.ini",  "Device.ini",   "Section.ini",
                                 "Polski.ini"};
constexpr size_t kMiB = 1 << 20;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: update-bench-files DIR\n");
    return 2;
  }
  fs::path install = fs::path(argv[1]) / "install";
  fs::path package = fs::path(argv[1]) / "package" / "LQRPack";
  Put(install / "LQRay.exe", WithSum(Content(1, 8 * kMiB), 0x15E1));
  Put(install / "LQR2DCM.exe", Content(2, 3 * kMiB));
  Put(install / "LumoQRay(N)-OM-J-200.pdf", Content(3, 6 * kMiB));
  Put(install / "Help" / "LumoQRay(N)-OM-E-300.html", Content(4, 200 * 1024));
  for (int i = 0; i < 40; ++i)
    Put(install / "Help" / "images" / ("fig" + std::to_string(i) + ".png"), Content(100 + i, 64 * 1024));
  Put(install / "LQRay.ico", Content(5, 30 * 1024));
  Put(install / "README.TXT", Content(6, 8 * 1024));
  Put(install / "System.ini", "[Option]\r\nVersion=Version 3.0 rev 0.2\r\nNORVANE=1\r\n[Window]\r\nLeft=120\r\n");
  Put(install / "LQRay.ini", "[Option]\r\nVersion=Version 3.0 rev 0.2\r\n");
  for (const char* name : kIniFiles) Put(install / name, Content(7, 6 * 1024));

  Put(package / "LQRay.exe", WithSum(Content(11, 9 * kMiB), 0x0D02));
  Put(package / "LQR2DCM.exe", Content(12, 3 * kMiB));
  Put(package / "LumoQRay(N)-OM-J-300.pdf", Content(13, 7 * kMiB));
  Put(package / "LumoQRay(N)-OM-E-301.pdf", Content(14, 7 * kMiB));
  Put(package / "LQRay.ico", Content(15, 30 * 1024));
  Put(package / "README.TXT", Content(16, 8 * 1024));
  Put(package / "READMEJ.TXT", Content(17, 8 * 1024));
  Put(package / "System.ini", "[Option]\r\nVersion=Version 3.0 rev 0.4\r\nNORVANE=1\r\n");
  for (const char* name : kIniFiles) Put(package / name, Content(18, 6 * 1024));
  return 0;
}
