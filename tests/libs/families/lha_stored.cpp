#include "lha_stored.h"

#include <cstdint>

namespace lqrtest {

namespace {
// CRC-16 of LHA (polynomial 0x8005, reflected as 0xA001, starting at 0).
uint16_t Crc16(const std::string& data) {
  uint16_t crc = 0;
  for (unsigned char c : data) {
    crc ^= c;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
}  // namespace

std::string StoredLha(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out;
  for (const auto& [name, data] : entries) {
    // From the method field on: method, sizes, DOS time and date, attribute, level, name, CRC.
    std::string h = "-lh0-";
    Put32(h, static_cast<uint32_t>(data.size()));
    Put32(h, static_cast<uint32_t>(data.size()));
    Put16(h, 0x6000);  // 12:00:00
    Put16(h, 0x5A8C);  // 2025-04-12
    h += '\x20';       // archive attribute
    h += '\x00';       // header level 0
    h += static_cast<char>(name.size());
    h += name;
    Put16(h, Crc16(data));
    uint8_t sum = 0;
    for (unsigned char c : h) sum = static_cast<uint8_t>(sum + c);
    out += static_cast<char>(h.size());
    out += static_cast<char>(sum);
    out += h;
    out += data;
  }
  out += '\0';
  return out;
}

}  // namespace lqrtest
