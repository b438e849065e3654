// Settings migration: the user's System.ini and LQRay.ini are never taken from the package; they
// get the version stamp, and System.ini gets the NORVANE value of LQRay.ini when it has none.
#pragma once
#include <string>

// Written as key Version of section Option.
inline constexpr const char* VersionStamp = "Version 3.0 rev 0.4";

// folder has no trailing backslash. Stamps folder\System.ini (creating it when absent) and fills
// a missing NORVANE from the LQRay.ini of folder's parent. A refused write raises
// EIniFileException naming the file.
void StampSystemIni(const std::string& folder);
// Stamps folder\LQRay.ini, creating it when absent.
void StampProductIni(const std::string& folder);
