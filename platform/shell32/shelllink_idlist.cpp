// ID lists of file-system paths, the shape the shell gives them: the My Computer item, the
// drive item ("C:\"), then one file entry per path component, each carrying its 8-bit name and
// an extension block with its name in UTF-16.
#include <cstring>

#include "codepage.h"
#include "shelllink_format.h"
#include "winbase.h"

namespace winapi {
namespace {

// {20D04FE0-3AEA-1069-A2D8-08002B30309D}, as stored.
constexpr unsigned char kMyComputer[16] = {0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10,
                                           0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};
constexpr unsigned char kRootItem = 0x1F;
constexpr unsigned char kDriveItem = 0x2F;
constexpr unsigned char kFolderItem = 0x31;
constexpr unsigned char kFileItem = 0x32;
constexpr size_t kDriveNameSize = 22;
constexpr size_t kFileEntryNameOffset = 14;
constexpr DWORD kFileEntryExtension = 0xBEEF0004;
constexpr WORD kExtensionVersion = 3;
constexpr WORD kExtensionNameOffsetV3 = 20;

void put16(std::string& out, WORD v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
WORD le16(std::string_view data, size_t at) {
  return static_cast<WORD>(static_cast<unsigned char>(data[at]) | static_cast<unsigned char>(data[at + 1]) << 8);
}
DWORD le32(std::string_view data, size_t at) { return le16(data, at) | static_cast<DWORD>(le16(data, at + 2)) << 16; }

DWORD fat_date_time(const FILETIME& ft) {
  WORD date = 0, time = 0;
  if (!FileTimeToDosDateTime(&ft, &date, &time)) return 0;
  return date | static_cast<DWORD>(time) << 16;
}

std::string file_entry(std::u16string_view name, bool is_directory, const ShellLinkData& target) {
  std::string body;
  body.push_back(static_cast<char>(is_directory ? kFolderItem : kFileItem));
  body.push_back('\0');
  put32(body, is_directory ? 0 : target.file_size);
  put32(body, fat_date_time(target.write_time));
  put16(body, static_cast<WORD>(is_directory ? FILE_ATTRIBUTE_DIRECTORY : (target.file_attributes & 0xFFFF)));
  body += utf16_to_ansi(name);
  body.push_back('\0');
  if (body.size() % 2) body.push_back('\0');
  // The extension block; its last field is its own offset within the item.
  size_t extension_offset = 2 + body.size();
  std::string ext;
  put16(ext, 0);  // size, set below
  put16(ext, kExtensionVersion);
  put32(ext, kFileEntryExtension);
  put32(ext, fat_date_time(target.creation_time));
  put32(ext, fat_date_time(target.access_time));
  put16(ext, kExtensionNameOffsetV3);
  put16(ext, 0);  // no localized name
  for (char16_t c : name) put16(ext, c);
  put16(ext, 0);
  put16(ext, static_cast<WORD>(extension_offset));
  ext[0] = static_cast<char>(ext.size() & 0xFF);
  ext[1] = static_cast<char>(ext.size() >> 8);
  body += ext;
  std::string item;
  put16(item, static_cast<WORD>(2 + body.size()));
  return item + body;
}

// The UTF-16 name in a file entry's extension block, when the item has a readable one.
bool long_name(std::string_view item, size_t name_end, std::u16string& out) {
  size_t at = name_end + (name_end % 2);
  if (at + 8 > item.size()) return false;
  WORD size = le16(item, at);
  WORD version = le16(item, at + 2);
  if (le32(item, at + 4) != kFileEntryExtension || size < 8 || size > item.size() - at || version < 3) return false;
  std::string_view ext = item.substr(at, size);
  size_t name_offset = version >= 9 ? 46 : version == 8 ? 42 : version == 7 ? 38 : kExtensionNameOffsetV3;
  std::u16string name;
  for (size_t i = name_offset; i + 2 <= ext.size(); i += 2) {
    char16_t c = le16(ext, i);
    if (c == 0) {
      out = std::move(name);
      return true;
    }
    name.push_back(c);
  }
  return false;
}

}  // namespace

std::string id_list_for_path(std::u16string_view path, bool is_directory, const ShellLinkData& target) {
  if (path.size() < 3 || path[1] != u':' || path[2] != u'\\') return {};
  std::string out;
  put16(out, 0x14);
  out.push_back(static_cast<char>(kRootItem));
  out.push_back(0x50);  // sort index of My Computer
  out.append(reinterpret_cast<const char*>(kMyComputer), sizeof(kMyComputer));

  put16(out, static_cast<WORD>(3 + kDriveNameSize));
  out.push_back(static_cast<char>(kDriveItem));
  std::string drive = utf16_to_ansi(path.substr(0, 3));
  drive.resize(kDriveNameSize, '\0');
  out += drive;

  std::u16string_view rest = path.substr(3);
  while (!rest.empty()) {
    size_t slash = rest.find(u'\\');
    std::u16string_view name = rest.substr(0, slash);
    rest = slash == std::u16string_view::npos ? std::u16string_view{} : rest.substr(slash + 1);
    if (name.empty()) continue;
    std::string item = file_entry(name, is_directory || !rest.empty(), target);
    if (out.size() + item.size() + 2 > 0xFFFF) return {};  // beyond what the 16-bit size can say
    out += item;
  }
  put16(out, 0);
  return out;
}

size_t id_list_length(std::string_view data) {
  size_t at = 0;
  for (;;) {
    if (data.size() - at < 2) return 0;
    WORD cb = le16(data, at);
    if (cb == 0) return at + 2;
    if (cb < 2 || cb > data.size() - at) return 0;
    at += cb;
  }
}

std::u16string path_from_id_list(std::string_view id_list) {
  std::u16string path;
  size_t at = 0;
  int index = 0;
  while (id_list.size() - at >= 2) {
    WORD cb = le16(id_list, at);
    if (cb < 3 || cb > id_list.size() - at) break;
    std::string_view item = id_list.substr(at, cb);
    unsigned char type = static_cast<unsigned char>(item[2]);
    if (index == 0) {
      if (type != kRootItem || item.size() < 20 || std::memcmp(item.data() + 4, kMyComputer, 16) != 0) return {};
    } else if (index == 1) {
      if ((type & 0x70) != 0x20) return {};
      size_t end = item.find('\0', 3);
      if (end == std::string_view::npos) return {};
      path = ansi_to_utf16(item.substr(3, end - 3));
      if (path.size() < 2 || path[1] != u':') return {};
      if (path.back() != u'\\') path += u'\\';
    } else {
      if ((type & 0x70) != 0x30 || item.size() <= kFileEntryNameOffset) return {};
      std::u16string name;
      size_t end = item.find('\0', kFileEntryNameOffset);
      if (end == std::string_view::npos) return {};
      if (type & 0x04) {  // the primary name itself is UTF-16
        size_t i = kFileEntryNameOffset;
        for (; i + 2 <= item.size() && le16(item, i) != 0; i += 2) name.push_back(le16(item, i));
        if (i + 2 > item.size()) return {};
      } else if (!long_name(item, end + 1, name)) {
        name = ansi_to_utf16(item.substr(kFileEntryNameOffset, end - kFileEntryNameOffset));
      }
      if (path.back() != u'\\') path += u'\\';
      path += name;
    }
    at += cb;
    ++index;
  }
  return index >= 2 ? path : std::u16string{};
}

}  // namespace winapi
