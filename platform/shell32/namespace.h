// The shell namespace this personality offers: the desktop, My Computer below it, one item per
// drive of the prefix, and the file system's folders and files below each drive.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "pidl.h"

namespace winapi::shell {

enum class Place { Desktop, Computer, Drive, Folder, File };

struct Location {
  Place place = Place::Desktop;
  std::string path;  // Windows path (ANSI); empty without one. The desktop's is its folder.
  std::string name;  // display name (ANSI)
};

// What an absolute list names; false for a list this shell does not know.
bool locate(const ItemList& items, Location& out);

// The attributes of mask that the item has. HASSUBFOLDER is looked up only when asked for.
SFGAOF attributes_of(const Location& where, SFGAOF mask);

// "C:\dir\sub" (any case, / or \, trailing backslash) or "::{CLSID}" to an absolute list of
// what exists there, with the names as they are on disk.
HRESULT parse_name(std::u16string_view name, ItemList& out);
HRESULT parse_path(const std::string& ansi_path, ItemList& out);

struct Child {
  Item item;
  std::string name;  // display name (ANSI)
  SFGAOF attributes = 0;
};

// The children of an absolute list in the file system's order. flags: SHCONTF_FOLDERS,
// SHCONTF_NONFOLDERS, SHCONTF_INCLUDEHIDDEN. A child's HASSUBFOLDER costs one stat, not a listing.
HRESULT list_children(const ItemList& folder, SHCONTF flags, std::vector<Child>& out);

// A special folder (CSIDL_*) as an absolute list; the file-system ones from the prefix's Shell
// Folders values, which must name an existing folder.
HRESULT special_folder(int csidl, ItemList& out);

}  // namespace winapi::shell
