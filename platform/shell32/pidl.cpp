/*
 * Builds and reads the bytes of shell ID-list items and lists. Each item starts with its total
 * size in 16 bits, low byte first, then a class byte. Root items carry a GUID and drive items a
 * drive root string. File-system items carry a size, DOS date, time, attributes, an 8-bit name,
 * and an extension block with more times and the UTF-16 long name. A list is its items back to
 * back, ended by a zero size; make_list puts one in task-allocator memory, and split_list or
 * split_stored_list cut one back into items.
 */
#include "pidl.h"

#include <cstring>

#include "codepage.h"
#include "winbase.h"

namespace winapi::shell {
namespace {

// read_item groups classes by their 0x70 bits, so 0x2F reads as a drive and 0x31 and 0x32 as
// file-system items; bit 0x01 tells a folder from a file.
constexpr BYTE kRootClass = 0x1F;
constexpr BYTE kDriveClass = 0x2F;
constexpr BYTE kFolderClass = 0x31;
constexpr BYTE kFileClass = 0x32;
// make_file_item never sets this bit; read_item reads a UTF-16 primary name when it is present.
constexpr BYTE kUnicodeNameBit = 0x04;  // a file-system item whose primary name is UTF-16
constexpr DWORD kLongNameSignature = 0xBEEF0004;
constexpr WORD kLongNameBlockVersion = 3;
constexpr size_t kDriveItemSize = 25;  // size, class, "C:\" padded with zeros
// Two size bytes, the class, a zero, then four bytes of size and two each of date, time and
// attributes: 2+1+1+4+2+2+2 = 14.
constexpr size_t kNameAt = 14;         // a file-system item's primary name

void put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, DWORD v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}
// Callers check that at+1 lies inside s.
unsigned get16(std::string_view s, size_t at) {
  return static_cast<unsigned char>(s[at]) | static_cast<unsigned>(static_cast<unsigned char>(s[at + 1])) << 8;
}
DWORD get32(std::string_view s, size_t at) { return get16(s, at) | static_cast<DWORD>(get16(s, at + 2)) << 16; }

// Run after all bytes are added; a 54-byte item begins with 0x36, 0x00.
void set_size(Item& item) {
  item[0] = static_cast<char>(item.size() & 0xFF);
  item[1] = static_cast<char>((item.size() >> 8) & 0xFF);
}

// The 8-bit name of a file item: the long name when the code page can carry it, else '?'s.
std::string primary_name(std::u16string_view long_name) { return utf16_to_ansi(long_name); }

// Where an extension block of the given version keeps the long name.
size_t long_name_offset(WORD version) {
  // Versions below 7 keep the name at offset 20, which is where make_file_item writes it for
  // version 3.
  if (version >= 9) return 46;
  if (version == 8) return 42;
  if (version == 7) return 38;
  return 20;
}

// The UTF-16 name in the extension block at the first even offset from at, when there is a
// readable, non-empty one.
bool read_long_name(std::string_view item, size_t at, std::u16string& out) {
  // Blocks start on an even offset, matching the padding make_file_item adds. out is left
  // unchanged unless a non-empty, terminated name is found.
  at += at % 2;
  // At least the size, version and signature, 8 bytes in all, must fit.
  if (at > item.size() || item.size() - at < 8) return false;
  size_t block_size = get16(item, at);
  WORD version = static_cast<WORD>(get16(item, at + 2));
  if (get32(item, at + 4) != kLongNameSignature || block_size < 8 || block_size > item.size() - at || version < 3)
    return false;
  std::string_view block = item.substr(at, block_size);
  std::u16string name;
  for (size_t i = long_name_offset(version); i + 2 <= block.size(); i += 2) {
    char16_t c = static_cast<char16_t>(get16(block, i));
    if (!c) {
      if (name.empty()) return false;
      out = std::move(name);
      return true;
    }
    name += c;
  }
  return false;
}

}  // namespace

// The UTC time is made local before conversion, and both values become zero on failure.
void item_date_time(const FILETIME& utc, WORD& date, WORD& time) {
  FILETIME local;
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToDosDateTime(&local, &date, &time)) date = time = 0;
}

// Twenty bytes: size, class, the sort byte, then the GUID's sixteen bytes as they lie in memory.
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
  // Upcases an ASCII letter, as read_item does when reading it back.
  item += static_cast<char>(letter & ~0x20);
  item += ":\\";
  item.resize(kDriveItemSize, '\0');
  set_size(item);
  return item;
}

// Example for a five-character name: 14 fixed bytes, 5 name bytes and a zero make 20, already
// even. The block then takes 20 bytes before the name, 10 for the name, 2 for its terminator and 2
// for the offset, so the block is 34 bytes and the item 54.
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
  // Pads so the extension block starts on an even offset, where read_long_name looks for it.
  if (item.size() % 2) item += '\0';
  // Extension block, version 3: creation and access times, the block's kind, the size of a
  // localized name (none), the long name, then the block's own offset within the item.
  size_t block = item.size();
  put16(item, 0);
  put16(item, kLongNameBlockVersion);
  put32(item, kLongNameSignature);
  put16(item, facts.created_date);
  put16(item, facts.created_time);
  put16(item, facts.accessed_date);
  put16(item, facts.accessed_time);
  put16(item, 0x14);
  put16(item, 0);
  for (char16_t c : long_name) put16(item, c);
  put16(item, 0);
  put16(item, static_cast<unsigned>(block));
  // The block's size is known only now, so it is written back over the placeholder at the block's
  // start.
  unsigned block_size = static_cast<unsigned>(item.size() - block);
  item[block] = static_cast<char>(block_size & 0xFF);
  item[block + 1] = static_cast<char>(block_size >> 8);
  set_size(item);
  return item;
}

// Checks only the length of the fields it reads. Unknown classes read as ItemKind::Other and
// succeed, while a file-system item with an empty name fails.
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
    if (item.size() <= kNameAt) return false;
    out.kind = (cls & 0x01) ? ItemKind::Folder : ItemKind::File;
    if (cls & kUnicodeNameBit) {
      size_t at = kNameAt;
      // A UTF-16 primary name runs in pairs of bytes up to a zero pair.
      for (; at + 2 <= item.size() && get16(item, at) != 0; at += 2) out.name += static_cast<char16_t>(get16(item, at));
      if (at + 2 > item.size()) return false;  // no terminator
    } else {
      size_t end = item.find('\0', kNameAt);
      if (end == std::string_view::npos) return false;
      out.name = ansi_to_utf16(item.substr(kNameAt, end - kNameAt));
      // The 8-bit name stays only when the extension block after it has no readable long name.
      read_long_name(item, end + 1, out.name);
    }
    return !out.name.empty();
  }
  out.kind = ItemKind::Other;
  return true;
}

// Reads sizes straight from memory with no bound, so pidl must end with a zero size; null gives an
// empty list.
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

// Bounded reading for bytes of known length: true only on reaching a zero size inside data. It is
// false when a size is under 2, an item runs past the end, or the terminator is missing.
bool split_stored_list(std::string_view data, ItemList& items) {
  items.clear();
  size_t at = 0;
  for (;;) {
    if (data.size() - at < 2) return false;
    size_t cb = get16(data, at);
    if (cb == 0) return true;
    if (cb < 2 || cb > data.size() - at) return false;
    items.emplace_back(data.substr(at, cb));
    at += cb;
  }
}

// Items back to back, then two zero bytes as the terminating size.
std::string list_bytes(const ItemList& items) {
  std::string out;
  for (const Item& i : items) out += i;
  out.append(2, '\0');
  return out;
}

// Null when the task allocator fails; the caller frees the list with ILFree or CoTaskMemFree.
LPITEMIDLIST make_list(const ItemList& items) {
  std::string bytes = list_bytes(items);
  void* p = CoTaskMemAlloc(bytes.size());
  if (!p) return nullptr;
  std::memcpy(p, bytes.data(), bytes.size());
  return static_cast<LPITEMIDLIST>(p);
}

}  // namespace winapi::shell
