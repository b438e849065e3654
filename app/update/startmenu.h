// The Start-menu side of a full update: the folder that holds the product's shortcut is found
// in the user's or the all-users Programs folder, loses the old help shortcut and gains one to
// the new manual (TForm1::MakeStartMenuShortcuts).
#pragma once
#include <string>

// The text of value valueName of "Shell Folders" below the Explorer key of the predefined root
// named rootName ("" or an unknown name: HKEY_CURRENT_USER), or "--" when it is missing.
// A value of another type raises ERegistryException.
std::string ReadShellFolder(const std::string& rootName, const std::string& valueName);

// The folder, at any depth below folder or folder itself, that holds a file named fileName
// (compared without regard to case in the user's locale), searched depth first in the file
// system's order; empty when there is none. Window messages are processed after every entry
// but the one that ends the search.
std::string FindFileFolder(const std::string& folder, const std::string& fileName);
