// Whole-file replacement that never leaves a half-written file behind: the data goes to a
// temporary file in the same folder, is flushed to disk, and then takes the target's place in
// one rename written through to the folder, so a crash or a power loss leaves the old file or the
// new one.
#pragma once
#include <functional>
#include <string>
#include <string_view>

class TStream;

// Raises EFCreateError "Cannot create file \"<full name>\". <system message>" on failure; the
// target is then untouched and no temporary file is left.
void WriteFileAtomically(const std::string& fileName, std::string_view data);

// The same for content made on the way: fill writes all of it into the stream it is given. An
// exception from fill leaves the target untouched, removes the temporary file, and goes on.
void WriteFileAtomically(const std::string& fileName, const std::function<void(TStream& out)>& fill);
