// Whole-file replacement that never leaves a half-written file behind: the data goes to a
// temporary file in the same folder, which then takes the target's place in one rename.
#pragma once
#include <string>
#include <string_view>

// Raises EFCreateError "Cannot create file \"<full name>\". <system message>" on failure; the
// target is then untouched and no temporary file is left.
void WriteFileAtomically(const std::string& fileName, std::string_view data);
