// GIO objects over our Windows API for libgcab: a file to pack that it asks the size of and then
// reads piece by piece, and a seekable stream it writes the cabinet into. With GBytes and a
// memory stream libgcab held every file, and the whole cabinet, in memory.
#pragma once
#include <gio/gio.h>

#include <cstdint>
#include <ctime>
#include <string>

#include <windows.h>

namespace arcfam {

// Told when libgcab starts reading a file and as it reads it; true asks to stop (the read then
// fails with G_IO_ERROR_CANCELLED).
class ReadObserver {
 public:
  virtual ~ReadObserver() = default;
  virtual bool started(size_t index) = 0;
  virtual bool read(size_t index, uint64_t done) = 0;
};

// The file at `path` (code page), `size` bytes long, last written at `mtime`. Reading it fails
// when it no longer has `size` bytes; bytes it gained meanwhile are left out. `observer` (may be
// null) hears of its reading as file number `index`.
GFile* win_file_new(const std::string& path, uint64_t size, time_t mtime, ReadObserver* observer, size_t index);

// A seekable stream over an open handle, which stays open when the stream goes.
GOutputStream* win_output_stream_new(HANDLE handle);

}  // namespace arcfam
