// Looking for the product's main executable: discovery walks a fixed list of likely folders
// (TForm1::FindInstallation); validation checks the folder the user settled on
// (TForm1::ValidateInstallPath, over LocateExe).
#pragma once
#include <string>

inline constexpr const char* kExeName = "LQRay.exe";

// Candidate roots of discovery, each searched depth-first in this order.
inline constexpr const char* kDiscoveryCandidates[8] = {
    "c:\\Program files\\Norvane",  "c:\\Program files (x86)\\Norvane",
    "c:\\Program files\\Tessaron", "c:\\Program files (x86)\\Tessaron",
    "c:\\Norvane",                 "c:\\Tessaron",
    "c:\\Program files",           "c:\\Program files (x86)",
};

// Discovery looks only at entries without attribute bits above the low eight, which keeps it
// out of reparse points and away from compressed or unindexed entries.
inline constexpr int32_t kDiscoveryAttrMask = 0xFF;

// The full path of the file name in folder, or in one of its immediate subfolders that is
// neither hidden nor system (the first the file system lists); "" when there is none.
//   LocateExe("c:\\App", "LQRay.exe") => "c:\\App\\LQRay.exe" or "c:\\App\\Sub\\LQRay.exe"
//   LocateExe("c:\\", "LQRay.exe")    => "c:\\LQRay.exe" when it exists there
// An empty folder text names no folder and finds nothing.
std::string LocateExe(const std::string& folder, const std::string& name);
