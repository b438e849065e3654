// Item-ID lists as this shell writes and reads them, in the namespace and in shell links alike: a
// root item naming a class (My Computer), a drive item ("C:\"), and one file-system item per
// folder or file below it, each with its long name in UTF-16 in an extension block. Readers
// take any item by its size, and the long names of the later extension-block versions too.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "shlobj.h"

namespace winapi::shell {

// One item's bytes, its 16-bit size field included.
using Item = std::string;
// An absolute list (from the desktop) or a relative one, without the terminating zero size.
using ItemList = std::vector<Item>;

enum class ItemKind { Root, Drive, Folder, File, Other };

struct ItemInfo {
  ItemKind kind = ItemKind::Other;
  GUID clsid{};          // Root
  char drive = 0;        // Drive: the upper-case letter
  std::u16string name;   // Folder, File: the long name
};

struct FileFacts {
  DWORD attributes = 0;
  DWORD size = 0;
  WORD dos_date = 0, dos_time = 0;  // last written
  WORD created_date = 0, created_time = 0;
  WORD accessed_date = 0, accessed_time = 0;
};

// The FAT date and time an item keeps of a UTC time: local time, as the shell writes it; zeros
// for a time FAT cannot hold.
void item_date_time(const FILETIME& utc, WORD& date, WORD& time);

Item make_root_item(const GUID& clsid);
Item make_drive_item(char letter);
Item make_file_item(bool folder, std::u16string_view long_name, const FileFacts& facts);

// What an item is; false for an item too short for its kind.
bool read_item(std::string_view item, ItemInfo& out);

// The items of a list (null reads as the empty list: the desktop).
ItemList split_list(LPCITEMIDLIST pidl);
// The items of a stored list, which must end with its terminator within data; false when a
// size runs past the data, cannot hold itself, or the terminator is missing.
bool split_stored_list(std::string_view data, ItemList& items);
// A list's bytes, its terminator included.
std::string list_bytes(const ItemList& items);
// A new list from the task allocator, or null when it has no memory.
LPITEMIDLIST make_list(const ItemList& items);

}  // namespace winapi::shell
