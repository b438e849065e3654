// What the update package holds and which installed files the update deletes and replaces.
#pragma once
#include <cstdint>

inline constexpr const char* kPackageName = "LQRPack.yz1";
// A leading blank, the archiver's switch for replacing files, then the package's password.
inline constexpr const char* kPackageUserOptions = " -y -pK3B7F1G5J9M";
// The package's single top-level folder; extracted into the installation, it is the working
// folder of the replacement.
inline constexpr const char* kWorkFolderName = "LQRPack";

// Installed files deleted before the copies, in this order (rows 7 and 8 only when present:
// deleting an absent file changes nothing, so both kinds are one list).
inline constexpr const char* kDeletedFiles[] = {"English.ini", "Italiano.ini", "Japanese.ini", "Francais.ini",
                                                "Spanish.ini", "Cesky.ini",    "LQRay.ico",    "Deutsch.ini",
                                                "Device.ini",  "Language.ini"};

// Files copied from the working folder into the installation, in this order.
inline constexpr const char* kReplacedFiles[] = {"LQRay.exe",   "LQR2DCM.exe", "English.ini", "Italiano.ini",
                                                 "Japanese.ini", "Francais.ini", "Spanish.ini", "Cesky.ini",
                                                 "Language.ini", "Deutsch.ini", "Device.ini",  "Section.ini",
                                                 "LQRay.ico",    "Polski.ini"};

// Copied only where the installation already has them.
inline constexpr const char* kReadmeFiles[] = {"README.TXT", "READMEJ.TXT"};

// Manuals and help, handled only under the NORVANE option.
inline constexpr const char* kOldHelpImages = "Help\\images";
inline constexpr const char* kOldHelpPage = "Help\\LumoQRay(N)-OM-E-300.html";
inline constexpr const char* kOldManual = "LumoQRay(N)-OM-J-200.pdf";
inline constexpr const char* kJapaneseManual = "LumoQRay(N)-OM-J-300.pdf";
inline constexpr const char* kEnglishManual = "LumoQRay(N)-OM-E-301.pdf";
inline constexpr int32_t kJapanCountryCode = 81;
