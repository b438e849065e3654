// Reading and writing ".lnk" files. Every read goes through Reader or checks its offsets
// against the block it was handed, so a hostile size or offset is an error, never a read
// beyond the data.
#include <cstring>
#include <type_traits>

#include "codepage.h"
#include "shelllink_format.h"
#include "shobjidl.h"

namespace winapi {
namespace {

// Parses and builds the ".lnk" layout of a 76-byte header, an optional ID list with a 16-bit size,
// an optional LinkInfo block, counted strings chosen by header flags, and a chain of extra data
// blocks. parse_shell_link reads through Reader, which refuses any read past its data, and hands
// LinkInfo to parse_link_info as a block of exactly its declared size, inside which le32 and le16
// read only at offsets already checked. serialize_shell_link always writes the strings in UTF-16
// and builds LinkInfo through link_info_bytes, which writes each offset only once the data it
// points to is appended; link_target_path picks the path a link stands for.
constexpr DWORD kHeaderSize = 0x4C;
constexpr DWORD kLinkInfoHeaderSize = 0x1C;
constexpr DWORD kLinkInfoHeaderSizeUnicode = 0x24;
constexpr DWORD kVolumeIdAndLocalBasePath = 0x1;
constexpr DWORD kCommonNetworkRelativeLink = 0x2;
constexpr DWORD kDriveFixed = 3;
constexpr size_t kVolumeIdMinSize = 16;
constexpr size_t kNetworkLinkMinSize = 20;

class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}
  size_t position() const { return pos_; }
  size_t left() const { return data_.size() - pos_; }
  bool skip(size_t n) {
    if (n > left()) return false;
    pos_ += n;
    return true;
  }
  bool bytes(size_t n, std::string_view& out) {
    if (n > left()) return false;
    out = data_.substr(pos_, n);
    pos_ += n;
    return true;
  }
  // Assembles sizeof(T) little-endian bytes into the unsigned type first, so a signed field such
  // as the icon index keeps its bit pattern; a short read leaves both out and the position
  // unchanged.
  template <class T>
  bool number(T& out) {
    using U = std::make_unsigned_t<T>;
    if (sizeof(T) > left()) return false;
    U value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) value |= static_cast<U>(static_cast<unsigned char>(data_[pos_ + i])) << (8 * i);
    out = static_cast<T>(value);
    pos_ += sizeof(T);
    return true;
  }

 private:
  std::string_view data_;
  size_t pos_ = 0;
};

// Little-endian fields at a position the caller has already checked.
DWORD le32(std::string_view data, size_t at) {
  DWORD value = 0;
  for (size_t i = 0; i < 4; ++i) value |= static_cast<DWORD>(static_cast<unsigned char>(data[at + i])) << (8 * i);
  return value;
}
WORD le16(std::string_view data, size_t at) {
  return static_cast<WORD>(static_cast<unsigned char>(data[at]) | static_cast<unsigned char>(data[at + 1]) << 8);
}

// A zero-terminated 8-bit string at offset within block; false when it has no terminator there.
bool ansi_at(std::string_view block, DWORD offset, std::u16string& out) {
  // The terminator must lie inside the block; an offset at or past its end fails.
  if (offset >= block.size()) return false;
  size_t end = block.find('\0', offset);
  if (end == std::string_view::npos) return false;
  out = ansi_to_utf16(block.substr(offset, end - offset));
  return true;
}
// A zero-terminated UTF-16 string at offset within block (at any alignment).
bool wide_at(std::string_view block, DWORD offset, std::u16string& out) {
  std::u16string text;
  // Stops at the last whole 2-byte unit, so an odd-sized tail never forms a character.
  for (size_t at = offset; at < block.size() && block.size() - at >= 2; at += 2) {
    char16_t c = le16(block, at);
    if (c == 0) {
      out = std::move(text);
      return true;
    }
    text.push_back(c);
  }
  return false;
}

// info holds exactly LinkInfoSize bytes, the size field included.
bool parse_link_info(std::string_view info, ShellLinkData& out) {
  if (info.size() < kLinkInfoHeaderSize) return false;
  DWORD header_size = le32(info, 4);
  DWORD flags = le32(info, 8);
  DWORD volume_offset = le32(info, 12);
  DWORD base_offset = le32(info, 16);
  DWORD network_offset = le32(info, 20);
  DWORD suffix_offset = le32(info, 24);
  // The header size may not run past the block, so the two Unicode offsets at 28 and 32 are read
  // only when a header of at least 0x24 bytes is fully present.
  if (header_size < kLinkInfoHeaderSize || header_size > info.size()) return false;
  bool unicode = header_size >= kLinkInfoHeaderSizeUnicode;
  DWORD base_offset_w = unicode ? le32(info, 28) : 0;
  DWORD suffix_offset_w = unicode ? le32(info, 32) : 0;
  if (flags & kVolumeIdAndLocalBasePath) {
    // At least 16 bytes must follow the volume offset so that the size, drive type and serial at
    // +0, +4 and +8 are in range before any of them is read.
    if (volume_offset > info.size() || info.size() - volume_offset < kVolumeIdMinSize) return false;
    DWORD volume_size = le32(info, volume_offset);
    if (volume_size < kVolumeIdMinSize || volume_size > info.size() - volume_offset) return false;
    out.drive_type = le32(info, volume_offset + 4);
    out.drive_serial = le32(info, volume_offset + 8);
    if (!ansi_at(info, base_offset, out.local_base_path)) return false;
    // When present, the UTF-16 base path replaces the 8-bit one just read.
    if (base_offset_w && !wide_at(info, base_offset_w, out.local_base_path)) return false;
  }
  if (flags & kCommonNetworkRelativeLink) {
    if (network_offset > info.size() || info.size() - network_offset < kNetworkLinkMinSize) return false;
    std::string_view link = info.substr(network_offset);
    DWORD link_size = le32(link, 0);
    // From here link is cut to its own declared size, so its name offsets are checked against the
    // network block rather than the whole LinkInfo.
    if (link_size < kNetworkLinkMinSize || link_size > link.size()) return false;
    link = link.substr(0, link_size);
    DWORD net_name_offset = le32(link, 8);
    if (!ansi_at(link, net_name_offset, out.network_share)) return false;
    // The Unicode offsets are present when the 8-bit name starts after them.
    if (net_name_offset > kNetworkLinkMinSize && link_size >= kNetworkLinkMinSize + 8) {
      DWORD net_name_offset_w = le32(link, kNetworkLinkMinSize);
      if (net_name_offset_w && !wide_at(link, net_name_offset_w, out.network_share)) return false;
    }
  }
  if (suffix_offset && !ansi_at(info, suffix_offset, out.common_path_suffix)) return false;
  if (suffix_offset_w && !wide_at(info, suffix_offset_w, out.common_path_suffix)) return false;
  out.has_link_info = true;
  return true;
}

bool parse_string(Reader& in, bool unicode, std::optional<std::u16string>& out) {
  WORD count = 0;
  std::string_view raw;
  // The count is in characters, so a UTF-16 string takes twice as many bytes; a count of zero
  // yields an empty text that still counts as present.
  if (!in.number(count) || !in.bytes(static_cast<size_t>(count) * (unicode ? 2 : 1), raw)) return false;
  std::u16string text;
  if (unicode) {
    for (size_t i = 0; i < count; ++i) text.push_back(le16(raw, 2 * i));
  } else {
    text = ansi_to_utf16(raw);
  }
  out = std::move(text);
  return true;
}

// ---- writing

void put16(std::string& out, WORD v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void set32(std::string& out, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put_filetime(std::string& out, const FILETIME& ft) {
  put32(out, ft.dwLowDateTime);
  put32(out, ft.dwHighDateTime);
}
void put_wide_z(std::string& out, std::u16string_view text) {
  for (char16_t c : text) put16(out, c);
  put16(out, 0);
}
bool is_ascii(std::u16string_view text) {
  for (char16_t c : text)
    if (c >= 0x80) return false;
  return true;
}

// LinkInfo with the local path (a fixed drive, empty label) and/or the network share. The
// Unicode copies of the paths are added only when the 8-bit form cannot hold them all.
std::string link_info_bytes(const ShellLinkData& link) {
  bool local = !link.local_base_path.empty();
  bool network = !link.network_share.empty();
  // Only the local path and suffix decide whether the Unicode offsets and UTF-16 copies are added,
  // and a network share is always written in 8-bit form.
  bool unicode = !is_ascii(link.local_base_path) || !is_ascii(link.common_path_suffix);
  DWORD header_size = unicode ? kLinkInfoHeaderSizeUnicode : kLinkInfoHeaderSize;
  std::string out(header_size, '\0');
  set32(out, 4, header_size);
  set32(out, 8, (local ? kVolumeIdAndLocalBasePath : 0) | (network ? kCommonNetworkRelativeLink : 0));
  if (local) {
    set32(out, 12, static_cast<DWORD>(out.size()));
    // The volume ID is 0x11 bytes: four DWORDs of size, drive type, serial and label offset, 16
    // bytes, plus the one-byte empty label.
    put32(out, 0x11);
    put32(out, link.drive_type ? link.drive_type : kDriveFixed);
    put32(out, link.drive_serial);
    put32(out, 0x10);  // the label's offset: the byte after this header
    out.push_back('\0');
    set32(out, 16, static_cast<DWORD>(out.size()));
    out += utf16_to_ansi(link.local_base_path);
    out.push_back('\0');
  }
  if (network) {
    set32(out, 20, static_cast<DWORD>(out.size()));
    std::string share = utf16_to_ansi(link.network_share);
    // Its size is the 20-byte fixed part plus the 8-bit share name and its terminator; the name
    // offset of 20 tells readers no Unicode offsets follow.
    put32(out, static_cast<DWORD>(kNetworkLinkMinSize + share.size() + 1));
    put32(out, 0);  // neither a device name nor a provider type
    put32(out, kNetworkLinkMinSize);
    put32(out, 0);
    put32(out, 0);
    out += share;
    out.push_back('\0');
  }
  // The suffix is always written, as a single zero byte when empty, so offset 24 always points at
  // a string.
  set32(out, 24, static_cast<DWORD>(out.size()));
  out += utf16_to_ansi(link.common_path_suffix);
  out.push_back('\0');
  if (unicode) {
    if (local) {
      set32(out, 28, static_cast<DWORD>(out.size()));
      put_wide_z(out, link.local_base_path);
    }
    set32(out, 32, static_cast<DWORD>(out.size()));
    put_wide_z(out, link.common_path_suffix);
  }
  // The total size goes in last, once every part has been appended.
  set32(out, 0, static_cast<DWORD>(out.size()));
  return out;
}

}  // namespace

bool parse_shell_link(std::string_view bytes, ShellLinkData& out) {
  out = ShellLinkData{};
  Reader in(bytes);
  DWORD header_size = 0;
  std::string_view clsid;
  // The header must declare exactly 0x4C bytes and carry the shell link class ID; anything else is
  // not read as a link.
  if (!in.number(header_size) || header_size != kHeaderSize || !in.bytes(16, clsid)) return false;
  if (std::memcmp(clsid.data(), &CLSID_ShellLink, 16) != 0) return false;
  DWORD reserved = 0;
  // After size and class ID, these fields take 4 + 4 + 24 + 4 + 4 + 4 + 2 bytes, and the 2 skipped
  // and two reserved DWORDs complete the 76-byte header.
  if (!in.number(out.flags) || !in.number(out.file_attributes) || !in.number(out.creation_time.dwLowDateTime) ||
      !in.number(out.creation_time.dwHighDateTime) || !in.number(out.access_time.dwLowDateTime) ||
      !in.number(out.access_time.dwHighDateTime) || !in.number(out.write_time.dwLowDateTime) ||
      !in.number(out.write_time.dwHighDateTime) || !in.number(out.file_size) || !in.number(out.icon_index) ||
      !in.number(out.show_command) || !in.number(out.hotkey) || !in.skip(2) || !in.number(reserved) ||
      !in.number(reserved))
    return false;

  if (out.flags & kLinkHasIdList) {
    WORD size = 0;
    std::string_view list;
    // The stored size must equal what id_list_length gives for those bytes, so the list's own item
    // sizes and terminator agree with its frame.
    if (!in.number(size) || !in.bytes(size, list) || id_list_length(list) != list.size()) return false;
    out.id_list.assign(list);
  }
  if (out.flags & kLinkHasLinkInfo) {
    std::string_view info;
    // The LinkInfo size field counts itself, so it is peeked without moving and the block handed
    // on begins at that field.
    if (in.left() < 4 || !in.bytes(le32(bytes, in.position()), info) || !parse_link_info(info, out)) return false;
  }
  bool unicode = out.flags & kLinkIsUnicode;
  // The strings follow in this fixed order, each present only when its flag is set, so the order
  // must match serialize_shell_link.
  const std::pair<DWORD, std::optional<std::u16string>*> strings[] = {{kLinkHasName, &out.name},
                                                                      {kLinkHasRelativePath, &out.relative_path},
                                                                      {kLinkHasWorkingDir, &out.working_dir},
                                                                      {kLinkHasArguments, &out.arguments},
                                                                      {kLinkHasIconLocation, &out.icon_location}};
  for (const auto& [flag, field] : strings)
    if ((out.flags & flag) && !parse_string(in, unicode, *field)) return false;

  // Extra data blocks are skipped by their sizes up to the terminal block (a size below 4).
  for (;;) {
    DWORD size = 0;
    if (!in.number(size)) return false;
    if (size < 4) return true;
    // The size already read counts its own 4 bytes, so size - 4 more are skipped; a size of 4 to 7
    // cannot hold a block header and fails.
    if (size < 8 || !in.skip(size - 4)) return false;
  }
}

std::string serialize_shell_link(const ShellLinkData& link) {
  // Strings are always written in UTF-16, whatever the file that was loaded used.
  DWORD flags = kLinkIsUnicode;
  if (!link.id_list.empty()) flags |= kLinkHasIdList;
  bool has_info = !link.local_base_path.empty() || !link.network_share.empty();
  if (has_info) flags |= kLinkHasLinkInfo;
  const std::pair<DWORD, const std::optional<std::u16string>*> strings[] = {
      {kLinkHasName, &link.name},
      {kLinkHasRelativePath, &link.relative_path},
      {kLinkHasWorkingDir, &link.working_dir},
      {kLinkHasArguments, &link.arguments},
      {kLinkHasIconLocation, &link.icon_location}};
  // A field counts as present whenever it has a value, which setters give only to non-empty texts.
  for (const auto& [flag, field] : strings)
    if (*field) flags |= flag;

  std::string out;
  put32(out, kHeaderSize);
  out.append(reinterpret_cast<const char*>(&CLSID_ShellLink), sizeof(CLSID_ShellLink));
  put32(out, flags);
  put32(out, link.file_attributes);
  put_filetime(out, link.creation_time);
  put_filetime(out, link.access_time);
  put_filetime(out, link.write_time);
  put32(out, link.file_size);
  put32(out, static_cast<DWORD>(link.icon_index));
  put32(out, static_cast<DWORD>(link.show_command));
  put16(out, link.hotkey);
  // Two bytes for the field the reader skips and two reserved DWORDs bring the header to its 76
  // bytes.
  out.append(10, '\0');
  if (flags & kLinkHasIdList) {
    // The list already includes its terminator; set_id_list keeps it within the 0xFFFF this field
    // can hold.
    put16(out, static_cast<WORD>(link.id_list.size()));
    out += link.id_list;
  }
  if (has_info) out += link_info_bytes(link);
  for (const auto& [flag, field] : strings) {
    if (!*field) continue;
    // A count is 16 bits; the setters keep texts far below that.
    put16(out, static_cast<WORD>((*field)->size()));
    for (char16_t c : **field) put16(out, c);
  }
  // A single zero DWORD is the terminal extra data block, so no extra data is written.
  put32(out, 0);
  return out;
}

std::u16string link_target_path(const ShellLinkData& link, bool unc_priority) {
  // Adds a backslash between base and suffix only when the base lacks one: "\\srv\sh" with "a"
  // gives "\\srv\sh\a", and "C:\" with "a" gives "C:\a".
  auto joined = [&](const std::u16string& base) {
    if (link.common_path_suffix.empty()) return base;
    std::u16string path = base;
    if (path.back() != u'\\') path += u'\\';
    return path + link.common_path_suffix;
  };
  // The share comes first only when the caller asks for it; otherwise the local path, then the
  // path the ID list names, and the share last.
  if (unc_priority && !link.network_share.empty()) return joined(link.network_share);
  if (!link.local_base_path.empty()) return joined(link.local_base_path);
  std::u16string from_ids = path_from_id_list(link.id_list);
  if (!from_ids.empty()) return from_ids;
  if (!link.network_share.empty()) return joined(link.network_share);
  return {};
}

}  // namespace winapi
