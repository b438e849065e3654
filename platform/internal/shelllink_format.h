// The ".lnk" file format: a shell link's contents as plain data, read from and written to bytes.
// The reader checks every size and offset against the bytes it was given.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "windef.h"

namespace winapi {

// LinkFlags bits.
enum : DWORD {
  kLinkHasIdList = 0x1,
  kLinkHasLinkInfo = 0x2,
  kLinkHasName = 0x4,
  kLinkHasRelativePath = 0x8,
  kLinkHasWorkingDir = 0x10,
  kLinkHasArguments = 0x20,
  kLinkHasIconLocation = 0x40,
  kLinkIsUnicode = 0x80,
  kLinkForceNoLinkInfo = 0x100,
};

struct ShellLinkData {
  DWORD flags = 0;  // as read; the writer derives its own from what is present
  DWORD file_attributes = 0;
  FILETIME creation_time{};
  FILETIME access_time{};
  FILETIME write_time{};
  DWORD file_size = 0;
  int icon_index = 0;
  int show_command = 0;
  WORD hotkey = 0;
  std::string id_list;  // items and their zero terminator, as stored; empty when there is none
  bool has_link_info = false;
  std::u16string local_base_path;     // LinkInfo's path on a local volume
  DWORD drive_type = 0;               // of that volume
  DWORD drive_serial = 0;
  std::u16string network_share;       // LinkInfo's "\\server\share" of a network target
  std::u16string common_path_suffix;  // the rest of the path after either of them
  std::optional<std::u16string> name, relative_path, working_dir, arguments, icon_location;
};

// Reads a whole ".lnk" file. False (out unspecified) for anything that is not a complete,
// well-formed link: wrong header, a size or offset beyond its structure or the data, a string
// without its terminator, a missing terminal block.
bool parse_shell_link(std::string_view bytes, ShellLinkData& out);

// The file's bytes: header, ID list, LinkInfo, string data (UTF-16) for what is present, and
// the terminal block. Strings in the ANSI code page (LinkInfo's base path, ID-list names) are
// converted with the current one.
std::string serialize_shell_link(const ShellLinkData& link);

// An ID list (My Computer, the drive, one item per component) for a full path "X:\...";
// empty for other paths. is_directory marks the last component.
std::string id_list_for_path(std::u16string_view windows_path, bool is_directory, const ShellLinkData& target);
// The file-system path an ID list of that shape names; empty when it names none.
std::u16string path_from_id_list(std::string_view id_list);
// The byte length of a well-formed ID list at the start of data, terminator included; 0 when
// the items run past the data or are malformed.
size_t id_list_length(std::string_view data);

// The path the link points at: with unc_priority the network form when there is one, else
// the local form, else what the ID list names.
std::u16string link_target_path(const ShellLinkData& link, bool unc_priority);

}  // namespace winapi
