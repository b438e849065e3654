// Whole-file copies for the update: the data moves in bounded pieces (never a whole file in
// memory) and takes its name in one rename, so a reader sees the old file or the complete new
// one.
#pragma once
#include <string>

// Copies source into the new file copyName, which must not exist yet, and flushes it. With keepMetadata the
// copy gets source's attributes and times too. false on failure, with the platform's error in
// GetLastError(); copyName is then removed.
bool CopyFileDurably(const std::string& source, const std::string& copyName, bool keepMetadata);

// source replaces destination (created when absent) with normal attributes; false on failure,
// when destination keeps what it had. For copies into the update's working folder: the copy is
// not flushed, since the journal's flush of the volume makes it last before it is put in place,
// and a working folder left by a crash is removed whole.
bool CopyWholeFile(const std::string& source, const std::string& destination);
