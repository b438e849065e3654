// What the entry points share: opening an archive file, passwords (given on the command line,
// per archive handle, or the process default), and the listing fields of an entry.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "reader.h"
#include "winfile.h"
#include "yz1.h"

namespace yz1 {

struct OpenedArchive {
  std::unique_ptr<FileSource> source;
  std::unique_ptr<ArchiveReader> reader;
};

// Throws Error with the archive's code (cannot open, not an archive, truncated, damaged...).
// With IndexLoad::Deferred a sound header is enough; unlock_archive then loads the index.
OpenedArchive open_archive(const std::string& path, ArchiveReader::IndexLoad when = ArchiveReader::IndexLoad::Now);
// Unlocks a protected archive with the password (code-page text), else the process default;
// throws Error(YZ1_ERROR_PASSWORD) when none is known or it is wrong. Loads a deferred index.
void unlock_archive(ArchiveReader& reader, const std::optional<std::string>& password);

void set_default_password(std::optional<std::string> password);
bool has_default_password();

// Entry name as Windows shows it: code page, '\' between components.
std::string display_name(const EntryInfo& e);
// The same, fit for messages: control characters escaped.
std::string shown_name(const EntryInfo& e);
// Packed size of an entry: its share of the blocks its data lies in.
uint64_t packed_size(const Index& index, const EntryInfo& e);
const char* mode_text(const ArchiveReader& reader);
void fill_info(const ArchiveReader& reader, const EntryInfo& e, Yz1IndivisualInfo* info);
// Converts a FILETIME stored in the archive, or the entry's MS-DOS stamp when it has none.
FILETIME entry_write_time(const EntryInfo& e);

}  // namespace yz1
