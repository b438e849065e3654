#include "pidl.h"

#include <algorithm>
#include <cstring>

#include "codepage.h"

namespace winapi::shell {
namespace {

constexpr BYTE kRootClass = 0x1F;
constexpr BYTE kDriveClass = 0x2F;
constexpr BYTE kFolderClass = 0x31;
constexpr BYTE kFileClass = 0x32;
constexpr DWORD kLongNameSignature = 0xBEEF0004;
constexpr size_t kDriveItemSize = 25;  // size, class, "C:\" padded with zeros

void put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, DWORD v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}
unsigned get16(std::string_view s, size_t at) {
  return static_cast<unsigned char>(s[at]) | static_cast<unsigned>(static_cast<unsigned char>(s[at + 1])) << 8;
}
DWORD get32(std::string_view s, size_t at) { return get16(s, at) | static_cast<DWORD>(get16(s, at + 2)) << 16; }

void set_size(Item& item) {
  item[0] = static_cast<char>(item.size() & 0xFF);
  item[1] = static_cast<char>((item.size() >> 8) & 0xFF);
}

// The 8-bit name of a file item: the long name when the code page can carry it, else '?'s.
std::string primary_name(std::u16string_view long_name) { return utf16_to_ansi(long_name); }

}  // namespace

Item make_root_item(const GUID& clsid) {
  Item item(2, '\0');
  item += static_cast<char>(kRootClass);
  item += static_cast<char>(0x50);  // sort position of My Computer among the desktop's items
  item.append(reinterpret_cast<const char*>(&clsid), sizeof clsid);
  set_size(item);
  return item;
}

Item make_drive_item(char letter) {
  Item item(2, '\0');
  item += static_cast<char>(kDriveClass);
  item += static_cast<char>(letter & ~0x20);
  item += ":\\";
  item.resize(kDriveItemSize, '\0');
  set_size(item);
  return item;
}

Item make_file_item(bool folder, std::u16string_view long_name, const FileFacts& facts) {
  Item item(2, '\0');
  item += static_cast<char>(folder ? kFolderClass : kFileClass);
  item += '\0';
  put32(item, facts.size);
  put16(item, facts.dos_date);
  put16(item, facts.dos_time);
  put16(item, facts.attributes & 0xFFFF);
  item += primary_name(long_name);
  item += '\0';
  if (item.size() % 2) item += '\0';
  // Extension block, version 3: times, then the long name, then the block's own offset.
  size_t block = item.size();
  put16(item, 0);
  put16(item, 3);
  put32(item, kLongNameSignature);
  put16(item, facts.dos_date);
  put16(item, facts.dos_time);
  put16(item, facts.dos_date);
  put16(item, facts.dos_time);
  put16(item, 0x14);
  for (char16_t c : long_name) put16(item, c);
  put16(item, 0);
  put16(item, static_cast<unsigned>(block));
  unsigned block_size = static_cast<unsigned>(item.size() - block);
  item[block] = static_cast<char>(block_size & 0xFF);
  item[block + 1] = static_cast<char>(block_size >> 8);
  set_size(item);
  return item;
}

bool read_item(std::string_view item, ItemInfo& out) {
  out = ItemInfo{};
  if (item.size() < 3) return false;
  BYTE cls = static_cast<BYTE>(item[2]);
  if (cls == kRootClass) {
    if (item.size() < 4 + sizeof(GUID)) return false;
    out.kind = ItemKind::Root;
    std::memcpy(&out.clsid, item.data() + 4, sizeof(GUID));
    return true;
  }
  if ((cls & 0x70) == 0x20) {
    if (item.size() < 6 || item[4] != ':') return false;
    char letter = static_cast<char>(item[3] & ~0x20);
    if (letter < 'A' || letter > 'Z') return false;
    out.kind = ItemKind::Drive;
    out.drive = letter;
    return true;
  }
  if ((cls & 0x70) == 0x30) {
    constexpr size_t kNameAt = 14;
    if (item.size() <= kNameAt) return false;
    size_t end = item.find('\0', kNameAt);
    if (end == std::string_view::npos) return false;
    out.kind = (cls & 0x01) ? ItemKind::Folder : ItemKind::File;
    out.name = ansi_to_utf16(item.substr(kNameAt, end - kNameAt));
    // The long name, when a version 3 extension block carries it.
    size_t block = end + 1 + ((end + 1) % 2);
    if (block + 20 <= item.size() && get32(item, block + 4) == kLongNameSignature && get16(item, block + 2) == 3) {
      size_t block_size = get16(item, block);
      size_t limit = std::min(item.size(), block + block_size);
      std::u16string name;
      for (size_t at = block + 18; at + 1 < limit; at += 2) {
        char16_t c = static_cast<char16_t>(get16(item, at));
        if (!c) {
          out.name = name;
          break;
        }
        name += c;
      }
    }
    return !out.name.empty();
  }
  out.kind = ItemKind::Other;
  return true;
}

ItemList split_list(LPCITEMIDLIST pidl) {
  ItemList items;
  if (!pidl) return items;
  auto* p = reinterpret_cast<const unsigned char*>(pidl);
  for (;;) {
    unsigned cb = p[0] | static_cast<unsigned>(p[1]) << 8;
    if (cb == 0) break;
    if (cb < 2) break;  // a size that cannot hold itself ends the list
    items.emplace_back(reinterpret_cast<const char*>(p), cb);
    p += cb;
  }
  return items;
}

LPITEMIDLIST make_list(const ItemList& items) {
  size_t total = 2;
  for (const Item& i : items) total += i.size();
  auto* p = static_cast<char*>(CoTaskMemAlloc(total));
  if (!p) return nullptr;
  size_t at = 0;
  for (const Item& i : items) {
    std::memcpy(p + at, i.data(), i.size());
    at += i.size();
  }
  p[at] = p[at + 1] = 0;
  return reinterpret_cast<LPITEMIDLIST>(p);
}

}  // namespace winapi::shell
