// DeleteTree: removes a folder with everything below it, as far as it can. Entries with
// attribute bits above the low eight are left alone, and so is whatever cannot be deleted,
// together with the folders that hold it; nothing is reported.
#pragma once
#include <string>

void DeleteTree(const std::string& folder);
