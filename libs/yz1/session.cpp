/*
 * Opens archive files as a file source plus a reader over it, keeps a process-wide default
 * password behind a mutex, and unlocks readers with a given or default password. It also turns an
 * entry into listing fields: its code-page name, its packed share of the blocks, the mode text,
 * and times.
 */
#include "session.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "codes.h"
#include "entry_path.h"
#include "progress.h"
#include "textconv.h"

namespace yz1 {

namespace {
std::mutex g_password_mutex;
std::optional<std::string> g_default_password;
}  // namespace

OpenedArchive open_archive(const std::string& path, ArchiveReader::IndexLoad when) {
  OpenedArchive a;
  a.source = std::make_unique<FileSource>(path);
  // The reader keeps a reference to the source; since reader is declared after source, it is
  // destroyed first.
  a.reader = std::make_unique<ArchiveReader>(*a.source, when);
  return a;
}

void set_default_password(std::optional<std::string> password) {
  std::lock_guard<std::mutex> lock(g_password_mutex);
  g_default_password = std::move(password);
}

bool has_default_password() {
  std::lock_guard<std::mutex> lock(g_password_mutex);
  return g_default_password.has_value();
}

void unlock_archive(ArchiveReader& reader, const std::optional<std::string>& password) {
  if (reader.ready()) return;
  if (!reader.encrypted()) {
    reader.unlock("");
    return;
  }
  // A password given for the call wins; the default is copied under the lock and used only without
  // one.
  std::optional<std::string> pw = password;
  if (!pw) {
    std::lock_guard<std::mutex> lock(g_password_mutex);
    pw = g_default_password;
  }
  if (!pw) throw Error(YZ1_ERROR_PASSWORD, "the archive is protected by a password");
  reader.unlock(acp_to_utf8(*pw));
}

std::string display_name(const EntryInfo& e) {
  std::string s = utf8_to_acp_lossy(e.name);
  // Only single-byte '/' are separators; in CP932 a trail byte is never '/' (0x2F).
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

std::string shown_name(const EntryInfo& e) { return arcnames::printable_name(display_name(e)); }

// Each block that overlaps the entry adds its stored size in proportion: 50 of a block's 200 raw
// bytes stored in 80 bytes count as 20.
uint64_t packed_size(const Index& index, const EntryInfo& e) {
  if (e.size == 0) return 0;
  uint64_t end = e.data_offset + e.size, total = 0;
  auto it = std::upper_bound(index.blocks.begin(), index.blocks.end(), e.data_offset,
                             [](uint64_t o, const BlockInfo& b) { return o < b.raw_start; });
  // upper_bound returns the block after the one holding data_offset, so the walk starts one block
  // back.
  if (it != index.blocks.begin()) --it;
  for (; it != index.blocks.end() && it->raw_start < end; ++it) {
    uint64_t lo = std::max(e.data_offset, it->raw_start), hi = std::min(end, it->raw_start + it->raw_size);
    if (hi > lo) total += uint64_t(double(hi - lo) * double(it->stored_size) / double(it->raw_size));
  }
  return total;
}

const char* mode_text(const ArchiveReader& reader) {
  bool stored = reader.header().level == 0;
  if (reader.encrypted()) return stored ? "store+p" : "zstd+p";
  return stored ? "store" : "zstd";
}

FILETIME entry_write_time(const EntryInfo& e) {
  FILETIME ft{};
  // A zero write_time means none was stored; the DOS stamp is then read as local time and
  // converted to UTC.
  if (e.write_time) {
    ft.dwLowDateTime = DWORD(e.write_time);
    ft.dwHighDateTime = DWORD(e.write_time >> 32);
    return ft;
  }
  FILETIME local{};
  if (DosDateTimeToFileTime(e.dos_date, e.dos_time, &local)) LocalFileTimeToFileTime(&local, &ft);
  return ft;
}

void fill_info(const ArchiveReader& reader, const EntryInfo& e, Yz1IndivisualInfo* info) {
  // Only the fields before WriteTime are cleared; the later ones are left to the caller.
  std::memset(info, 0, offsetof(Yz1IndivisualInfo, WriteTime));
  uint64_t packed = packed_size(reader.index(), e);
  info->OriginalSize = DWORD(std::min<uint64_t>(e.size, 0xFFFFFFFFu));
  info->CompressedSize = DWORD(std::min<uint64_t>(packed, 0xFFFFFFFFu));
  info->Crc = e.crc;
  info->Flag = reader.encrypted() ? 1 : 0;
  info->OsType = 0;
  info->Ratio = WORD(e.size ? std::min<uint64_t>(packed * 1000 / e.size, 0xFFFF) : 0);
  info->DosDate = e.dos_date;
  info->DosTime = e.dos_time;
  copy_field(info->FileName, sizeof info->FileName, display_name(e));
  // The directory bit comes from the entry's type as well as from its stored attributes.
  attribute_text(e.attributes | (e.type == kTypeDirectory ? FILE_ATTRIBUTE_DIRECTORY : 0), info->Attribute);
  copy_field(info->Mode, sizeof info->Mode, mode_text(reader));
}

}  // namespace yz1
