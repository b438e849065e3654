/*
 * Presents files on disk and an open cabinet handle to libgcab as GIO objects, without holding
 * whole files in memory. libgcab asks an ArcfamFile for its size and time through query_info, then
 * calls read_fn to get an ArcfamInputStream. That stream reads the handle in pieces of at most 1
 * MiB, stops at the recorded size and reports to the ReadObserver. The observer can cancel the
 * start of a read or any later piece. The cabinet is written through ArcfamOutputStream, which
 * libgcab seeks back in over a handle the caller keeps owning.
 */
#include "gio_winfile.h"

#include <algorithm>
#include <cstring>

#include "winfile.h"

namespace {

// ---- the reading side: one open file, handed out in pieces

struct ArcfamInputStream {
  GFileInputStream parent_instance;
  HANDLE handle;
  // Starts at the file's recorded size and counts down; once it reaches 0 the stream reports its
  // end even if the file grew.
  uint64_t left;  // bytes still to give
  // Running total of bytes handed out, passed to the observer after each read.
  uint64_t done;
  char* path;
  arcfam::ReadObserver* observer;
  size_t index;
};
struct ArcfamInputStreamClass {
  GFileInputStreamClass parent_class;
};

// Defines arcfam_input_stream_get_type and arcfam_input_stream_parent_class, which finalize uses
// to chain up.
G_DEFINE_TYPE(ArcfamInputStream, arcfam_input_stream, G_TYPE_FILE_INPUT_STREAM)

void arcfam_input_stream_init(ArcfamInputStream* self) {
  // INVALID_HANDLE_VALUE marks "nothing to close" for both input_close and input_finalize.
  self->handle = INVALID_HANDLE_VALUE;
  self->left = 0;
  self->done = 0;
  self->path = nullptr;
  self->observer = nullptr;
  self->index = 0;
}

void set_cancelled(GError** error) { g_set_error(error, G_IO_ERROR, G_IO_ERROR_CANCELLED, "stopped"); }

void input_finalize(GObject* object) {
  auto* self = reinterpret_cast<ArcfamInputStream*>(object);
  // Covers a stream released without being closed first; after input_close the handle is already
  // invalid, so it is not closed twice.
  if (self->handle != INVALID_HANDLE_VALUE) CloseHandle(self->handle);
  g_free(self->path);
  G_OBJECT_CLASS(arcfam_input_stream_parent_class)->finalize(object);
}

// Fills the whole request unless the file's end comes first: libgcab takes a short read for the
// end of the file.
gssize input_read(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError** error) {
  auto* self = reinterpret_cast<ArcfamInputStream*>(stream);
  gsize done = 0;
  while (done < count && self->left > 0) {
    // Each ReadFile asks for at most 1 MiB, which keeps the DWORD cast exact. For example, a 3 MiB
    // request with 5 MiB left takes three passes of 1 MiB.
    DWORD want = static_cast<DWORD>(std::min<uint64_t>({count - done, self->left, 1u << 20}));
    DWORD got = 0;
    if (!ReadFile(self->handle, static_cast<char*>(buffer) + done, want, &got, nullptr)) {
      g_set_error(error, G_IO_ERROR, G_IO_ERROR_FAILED, "cannot read %s", self->path);
      return -1;
    }
    // A zero-byte read while bytes are still expected means the file ended before its recorded
    // size.
    if (got == 0) {
      g_set_error(error, G_IO_ERROR, G_IO_ERROR_FAILED, "%s shrank while it was packed", self->path);
      return -1;
    }
    done += got;
    self->left -= got;
  }
  // The observer sees the cumulative count once per call, not once per ReadFile. If it answers
  // true, the bytes just read are dropped and the read fails as cancelled.
  self->done += done;
  if (self->observer && self->observer->read(self->index, self->done)) {
    set_cancelled(error);
    return -1;
  }
  return static_cast<gssize>(done);
}

gboolean input_close(GInputStream* stream, GCancellable*, GError**) {
  auto* self = reinterpret_cast<ArcfamInputStream*>(stream);
  // Resetting the handle keeps a repeated close, or a later finalize, from closing it again.
  if (self->handle != INVALID_HANDLE_VALUE) CloseHandle(self->handle);
  self->handle = INVALID_HANDLE_VALUE;
  return TRUE;
}

void arcfam_input_stream_class_init(ArcfamInputStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = input_finalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = input_read;
  G_INPUT_STREAM_CLASS(klass)->close_fn = input_close;
}

// ---- the file: its size and time for libgcab's query, and its reading

struct ArcfamFile {
  GObject parent_instance;
  char* path;
  guint64 size;
  gint64 mtime;
  arcfam::ReadObserver* observer;
  size_t index;
};
struct ArcfamFileClass {
  GObjectClass parent_class;
};

void arcfam_file_iface_init(GFileIface* iface);

// Registers ArcfamFile as an implementation of the GFile interface, with the vtable filled in
// arcfam_file_iface_init.
G_DEFINE_TYPE_WITH_CODE(ArcfamFile, arcfam_file, G_TYPE_OBJECT, G_IMPLEMENT_INTERFACE(G_TYPE_FILE, arcfam_file_iface_init))

void arcfam_file_init(ArcfamFile* self) {
  self->path = nullptr;
  self->size = 0;
  self->mtime = 0;
  self->observer = nullptr;
  self->index = 0;
}

void file_finalize(GObject* object) {
  g_free(reinterpret_cast<ArcfamFile*>(object)->path);
  G_OBJECT_CLASS(arcfam_file_parent_class)->finalize(object);
}

void arcfam_file_class_init(ArcfamFileClass* klass) { G_OBJECT_CLASS(klass)->finalize = file_finalize; }

// The cast is only valid for GFiles made by make_file; every iface function here receives only
// those.
ArcfamFile* file_of(GFile* file) { return reinterpret_cast<ArcfamFile*>(file); }

// The path is copied and freed in file_finalize. The observer is only pointed to, so it must
// outlive the file and every stream read from it.
GFile* make_file(const char* path, guint64 size, gint64 mtime, arcfam::ReadObserver* observer, size_t index) {
  auto* self = static_cast<ArcfamFile*>(g_object_new(arcfam_file_get_type(), nullptr));
  self->path = g_strdup(path);
  self->size = size;
  self->mtime = mtime;
  self->observer = observer;
  self->index = index;
  return G_FILE(self);
}

// A duplicate keeps the same observer and index, so its reads are reported as the same file
// number.
GFile* file_dup(GFile* file) {
  ArcfamFile* f = file_of(file);
  return make_file(f->path, f->size, f->mtime, f->observer, f->index);
}
// Hash and equality both use the exact path bytes, so two paths differing only in case are
// different files.
guint file_hash(GFile* file) { return g_str_hash(file_of(file)->path); }
gboolean file_equal(GFile* a, GFile* b) { return std::strcmp(file_of(a)->path, file_of(b)->path) == 0; }
// Not native and without a local path (file_get_path gives null), so GIO cannot open the file by
// path; reading has to go through file_read.
gboolean file_is_native(GFile*) { return FALSE; }
gboolean file_has_uri_scheme(GFile*, const char* scheme) { return g_ascii_strcasecmp(scheme, "arcfam") == 0; }
char* file_get_uri_scheme(GFile*) { return g_strdup("arcfam"); }
// Only '\' splits the path, so a '/' stays inside the name. For example, "C:\dir\a.txt" gives
// "a.txt" and "a.txt" gives itself.
char* file_get_basename(GFile* file) {
  const char* path = file_of(file)->path;
  const char* slash = std::strrchr(path, '\\');
  return g_strdup(slash ? slash + 1 : path);
}
char* file_get_path(GFile*) { return nullptr; }
char* file_get_uri(GFile* file) {
  // With no reserved characters allowed and UTF-8 refused, ':' , '\' and bytes above 0x7F are all
  // percent-escaped, so the URI stays ASCII.
  char* escaped = g_uri_escape_string(file_of(file)->path, nullptr, FALSE);
  char* uri = g_strconcat("arcfam:", escaped, nullptr);
  g_free(escaped);
  return uri;
}
GFile* file_get_parent(GFile*) { return nullptr; }

// The requested attributes are ignored; every query gets name, type, size and modification time.
GFileInfo* file_query_info(GFile* file, const char*, GFileQueryInfoFlags, GCancellable*, GError**) {
  GFileInfo* info = g_file_info_new();
  char* name = file_get_basename(file);
  g_file_info_set_name(info, name);
  g_file_info_set_display_name(info, name);
  g_free(name);
  g_file_info_set_file_type(info, G_FILE_TYPE_REGULAR);
  g_file_info_set_size(info, static_cast<goffset>(file_of(file)->size));
  // g_date_time_new_from_unix_utc returns null for a time it cannot represent, and the date is
  // then left unset rather than failing the query.
  GDateTime* when = g_date_time_new_from_unix_utc(file_of(file)->mtime);
  if (when) {
    g_file_info_set_modification_date_time(info, when);
    g_date_time_unref(when);
  }
  return info;
}

GFileInputStream* file_read(GFile* file, GCancellable*, GError** error) {
  ArcfamFile* self = file_of(file);
  // The observer hears of a file before it is opened; a true answer stops here, so no handle is
  // created.
  if (self->observer && self->observer->started(self->index)) {
    set_cancelled(error);
    return nullptr;
  }
  // Shared for reading only: while the file is open, another process cannot open it for writing.
  HANDLE h = CreateFileA(self->path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    g_set_error(error, G_IO_ERROR, G_IO_ERROR_FAILED, "cannot read %s", self->path);
    return nullptr;
  }
  auto* stream = static_cast<ArcfamInputStream*>(g_object_new(arcfam_input_stream_get_type(), nullptr));
  stream->handle = h;
  // The stream stops at the recorded size, so bytes added after that size was taken are not read.
  stream->left = self->size;
  stream->path = g_strdup(self->path);
  stream->observer = self->observer;
  stream->index = self->index;
  return G_FILE_INPUT_STREAM(stream);
}

void arcfam_file_iface_init(GFileIface* iface) {
  iface->dup = file_dup;
  iface->hash = file_hash;
  iface->equal = file_equal;
  iface->is_native = file_is_native;
  iface->has_uri_scheme = file_has_uri_scheme;
  iface->get_uri_scheme = file_get_uri_scheme;
  iface->get_basename = file_get_basename;
  iface->get_path = file_get_path;
  iface->get_uri = file_get_uri;
  // The parse name is the same escaped URI.
  iface->get_parse_name = file_get_uri;
  iface->get_parent = file_get_parent;
  iface->query_info = file_query_info;
  iface->read_fn = file_read;
}

// ---- the writing side: the cabinet's temporary file, which libgcab seeks back in

struct ArcfamOutputStream {
  GOutputStream parent_instance;
  // Not owned. The class sets no finalize or close_fn, so nothing here ever closes this handle.
  HANDLE handle;
};
struct ArcfamOutputStreamClass {
  GOutputStreamClass parent_class;
};

void arcfam_output_seekable_init(GSeekableIface* iface);

G_DEFINE_TYPE_WITH_CODE(ArcfamOutputStream, arcfam_output_stream, G_TYPE_OUTPUT_STREAM,
                        G_IMPLEMENT_INTERFACE(G_TYPE_SEEKABLE, arcfam_output_seekable_init))

void arcfam_output_stream_init(ArcfamOutputStream* self) { self->handle = INVALID_HANDLE_VALUE; }

gssize output_write(GOutputStream* stream, const void* buffer, gsize count, GCancellable*, GError** error) {
  if (!arcfam::write_all(reinterpret_cast<ArcfamOutputStream*>(stream)->handle, buffer, count)) {
    g_set_error(error, G_IO_ERROR, G_IO_ERROR_FAILED, "cannot write the cabinet");
    return -1;
  }
  // write_all either writes everything or fails, so a successful call always reports the full
  // count.
  return static_cast<gssize>(count);
}

void arcfam_output_stream_class_init(ArcfamOutputStreamClass* klass) {
  G_OUTPUT_STREAM_CLASS(klass)->write_fn = output_write;
}

HANDLE handle_of(GSeekable* s) { return reinterpret_cast<ArcfamOutputStream*>(s)->handle; }

// Moving by zero from the current position reports that position without changing it; -1 on
// failure.
goffset output_tell(GSeekable* s) {
  LARGE_INTEGER zero{}, at{};
  return SetFilePointerEx(handle_of(s), zero, &at, FILE_CURRENT) ? at.QuadPart : -1;
}
gboolean output_can_seek(GSeekable*) { return TRUE; }
gboolean output_seek(GSeekable* s, goffset offset, GSeekType type, GCancellable*, GError** error) {
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  // Any type other than SET or CUR is taken as END.
  DWORD method = type == G_SEEK_SET ? FILE_BEGIN : type == G_SEEK_CUR ? FILE_CURRENT : FILE_END;
  if (SetFilePointerEx(handle_of(s), to, nullptr, method)) return TRUE;
  g_set_error(error, G_IO_ERROR, G_IO_ERROR_FAILED, "cannot seek in the cabinet");
  return FALSE;
}
// libgcab is told truncation is unavailable, and truncate_fn fails if it is called anyway.
gboolean output_can_truncate(GSeekable*) { return FALSE; }
gboolean output_truncate(GSeekable*, goffset, GCancellable*, GError** error) {
  g_set_error(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED, "the cabinet is not truncated");
  return FALSE;
}

void arcfam_output_seekable_init(GSeekableIface* iface) {
  iface->tell = output_tell;
  iface->can_seek = output_can_seek;
  iface->seek = output_seek;
  iface->can_truncate = output_can_truncate;
  iface->truncate_fn = output_truncate;
}

}  // namespace

namespace arcfam {

GFile* win_file_new(const std::string& path, uint64_t size, time_t mtime, ReadObserver* observer, size_t index) {
  // time_t is widened to the gint64 that query_info later passes to GDateTime.
  return make_file(path.c_str(), size, static_cast<gint64>(mtime), observer, index);
}

GOutputStream* win_output_stream_new(HANDLE handle) {
  auto* self = static_cast<ArcfamOutputStream*>(g_object_new(arcfam_output_stream_get_type(), nullptr));
  self->handle = handle;
  return G_OUTPUT_STREAM(self);
}

}  // namespace arcfam
