#include "reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

#include "codes.h"
#include "entry_path.h"
#include "family.h"
#include "textconv.h"

namespace arcfam {

namespace {
// libarchive says why only in words: the code each failure is reported with.
int code_of(const std::string& why, int fallback) {
  auto has = [&](const char* part) { return why.find(part) != std::string::npos; };
  // 7z AES and RAR encryption: libarchive cannot decrypt them, so no password would help.
  if (has("ncrypt") && (has("not supported") || has("unavailable") || has("nsupported"))) return ARC_ERROR_NOT_SUPPORT;
  if (has("assphrase") || has("ncrypted") || has("password")) return ARC_ERROR_PASSWORD;
  if (has("runcated") || has("nexpected end") || has("remature end")) return ARC_ERROR_UNEXPECTED_EOF;
  return fallback;
}

// libarchive's message as one line of the output: some end with a line break, some quote a
// stored name, which may hold control characters.
std::string message(const char* text, const char* otherwise) {
  std::string why = text ? text : otherwise;
  while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == ' ')) why.pop_back();
  return arcnames::printable_name(why);
}
}  // namespace

struct ReaderCallbacks {
  static la_ssize_t read(archive*, void* client, const void** buffer) {
    return static_cast<Reader*>(client)->fill(buffer);
  }
  static la_int64_t seek(archive*, void* client, la_int64_t offset, int whence) {
    auto* r = static_cast<Reader*>(client);
    LARGE_INTEGER to, at;
    to.QuadPart = offset;
    DWORD method = whence == SEEK_SET ? FILE_BEGIN : whence == SEEK_CUR ? FILE_CURRENT : FILE_END;
    if (!SetFilePointerEx(r->file_, to, &at, method)) return ARCHIVE_FATAL;
    r->ended_ = false;
    return at.QuadPart;
  }
  static la_int64_t skip(archive* a, void* client, la_int64_t request) {
    auto* r = static_cast<Reader*>(client);
    LARGE_INTEGER here, size, zero;
    zero.QuadPart = 0;
    if (!SetFilePointerEx(r->file_, zero, &here, FILE_CURRENT) || !GetFileSizeEx(r->file_, &size)) return 0;
    la_int64_t n = std::min<la_int64_t>(request, size.QuadPart - here.QuadPart);
    if (n <= 0) return 0;
    return seek(a, client, n, SEEK_CUR) < 0 ? 0 : n;
  }
};

Reader::Reader(const std::string& path, const std::optional<std::string>& password) : path_(path) {
  file_ = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) throw Error(ARC_ERROR_ARC_FILE_OPEN, "cannot open " + path);
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(file_);
    throw Error(ARC_ERROR_ARC_FILE_OPEN, "cannot open " + path);
  }
  buffer_.resize(1 << 20);
  a_ = archive_read_new();
  if (!a_) {
    CloseHandle(file_);
    throw Error(ARC_ERROR_ENOUGH_MEMORY, "out of memory");
  }
  enable_read_formats(a_);
  // LHA, CAB and RAR writers store names in the code page unless they mark them as Unicode
  // (libarchive still reads the marked ones as such); libarchive cannot even skip an unmarked
  // name it does not know the code page of.
  const Kind kind = family().kind;
  if (kind == Kind::Lha || kind == Kind::Cab || kind == Kind::Rar)
    archive_read_set_options(a_, ("hdrcharset=CP" + std::to_string(GetACP())).c_str());
  if (password) archive_read_add_passphrase(a_, password->c_str());
  if (kind == Kind::Tar) {
    unsigned char magic[2] = {};
    DWORD got = 0;
    LARGE_INTEGER zero{};
    if (ReadFile(file_, magic, sizeof magic, &got, nullptr) && Gunzip::starts(magic, got)) {
      raw_.resize(1 << 20);
      gzip_ = std::make_unique<Gunzip>([this](const unsigned char*& data) -> size_t {
        DWORD n = 0;
        if (!ReadFile(file_, raw_.data(), static_cast<DWORD>(raw_.size()), &n, nullptr))
          throw Error(ARC_ERROR_ARC_FILE_OPEN, "cannot read the archive");
        data = raw_.data();
        return n;
      });
    }
    SetFilePointerEx(file_, zero, nullptr, FILE_BEGIN);
  }
  archive_read_set_callback_data(a_, this);
  archive_read_set_read_callback(a_, &ReaderCallbacks::read);
  // A decoded gzip stream cannot be sought in: libarchive then reads what it skips.
  if (!gzip_) {
    archive_read_set_seek_callback(a_, &ReaderCallbacks::seek);
    archive_read_set_skip_callback(a_, &ReaderCallbacks::skip);
  }
  if (archive_read_open1(a_) != ARCHIVE_OK) {
    std::string why = message(archive_error_string(a_), "not an archive");
    Error error(code_of(why, ARC_ERROR_NOT_ARC_FILE), path + ": " + why);
    if (error_)
      error = Error(error_->code(), path + ": " + error_->what());
    // A tar header whose checksum does not match is not recognised as tar at all; its magic
    // still tells a damaged tar archive from a file of another kind.
    else if (kind == Kind::Tar && head_.size() >= 262 && head_.compare(257, 5, "ustar") == 0)
      error = Error(ARC_ERROR_CORRUPT, path + ": damaged tar header (its checksum does not match)");
    archive_read_free(a_);
    CloseHandle(file_);
    a_ = nullptr;
    file_ = INVALID_HANDLE_VALUE;
    throw error;
  }
}

std::ptrdiff_t Reader::fill(const void** buffer) {
  size_t got = 0;
  if (gzip_) {
    try {
      got = gzip_->read(reinterpret_cast<unsigned char*>(buffer_.data()), buffer_.size());
    } catch (const Error& e) {
      // Exceptions cannot cross libarchive: kept, and libarchive told the read failed.
      error_ = e;
      archive_set_error(a_, EIO, "%s", e.what());
      return -1;
    } catch (const std::bad_alloc&) {
      error_ = Error(ARC_ERROR_ENOUGH_MEMORY, "out of memory");
      return -1;
    }
  } else {
    DWORD n = 0;
    if (!ReadFile(file_, buffer_.data(), static_cast<DWORD>(buffer_.size()), &n, nullptr)) return -1;
    got = n;
    ended_ = n == 0;
  }
  if (head_.size() < 512) head_.append(buffer_.data(), std::min<size_t>(got, 512 - head_.size()));
  *buffer = buffer_.data();
  return static_cast<std::ptrdiff_t>(got);
}

void Reader::finish() {
  if (!gzip_) return;
  try {
    gzip_->finish();
  } catch (const Error& e) {
    throw Error(e.code(), path_ + ": " + e.what());
  }
}

Reader::~Reader() {
  if (a_) archive_read_free(a_);
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

void Reader::fail(int fallback) {
  if (error_) throw Error(error_->code(), path_ + ": " + error_->what());
  std::string why = message(archive_error_string(a_), "damaged archive");
  int code = code_of(why, fallback);
  // A decoder that ran out of input at the end of the file ("decompression failed") met a
  // truncated archive, not damaged data.
  if (code == ARC_ERROR_CORRUPT && ended_) code = ARC_ERROR_UNEXPECTED_EOF;
  if (code == ARC_ERROR_NOT_SUPPORT) why += " (this library cannot decrypt it; a password does not help)";
  throw Error(code, path_ + ": " + why);
}

archive_entry* Reader::next() {
  archive_entry* e = nullptr;
  sparse_ = false;
  int r = archive_read_next_header(a_, &e);
  if (r == ARCHIVE_EOF) return nullptr;
  if (r != ARCHIVE_OK && r != ARCHIVE_WARN) fail(ARC_ERROR_CORRUPT);
  sparse_ = archive_entry_sparse_count(e) > 0;
  return e;
}

bool Reader::block(const void*& data, size_t& size, int64_t& offset) {
  for (;;) {
    la_int64_t at = 0;
    int r = archive_read_data_block(a_, &data, &size, &at);
    offset = at;
    if (r == ARCHIVE_EOF) return false;
    // A checksum that does not match is only a warning to libarchive; here the data is damaged.
    if (r != ARCHIVE_OK) fail(ARC_ERROR_CORRUPT);
    if (size > 0) return true;
  }
}

const char Reader::kZeros[Reader::kZeroBytes] = {};

void Reader::misplaced_piece() {
  throw Error(ARC_ERROR_CORRUPT, path_ + ": a sparse entry's data overlaps or goes back");
}

void Reader::check_data() {
  // Reading through every byte, not skipping: the format's checksums are verified on the way.
  read_data([](const void*, size_t) { return true; }, [](uint64_t) { return true; });
}

namespace {
uint64_t filetime_of(time_t seconds, long nanos) {
  int64_t t = (static_cast<int64_t>(seconds) + 11644473600LL) * 10000000LL + nanos / 100;
  return t > 0 ? static_cast<uint64_t>(t) : 0;
}
}  // namespace

namespace {
// "./a" is "a": tar writers often store names below "."; a folder's name may end with '/'.
std::string without_dot_prefix(const char* name) {
  std::string s = name;
  while (s.size() >= 2 && s[0] == '.' && (s[1] == '/' || s[1] == '\\')) s.erase(0, 2);
  if (s == ".") s.clear();
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

bool valid_utf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size() || (n == 2 && c < 0xC2)) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}
}  // namespace

EntryInfo describe(archive_entry* e) {
  EntryInfo info;
  // The thread's locale is UTF-8 (utf8locale.h): names the format marks as Unicode come as
  // UTF-8, others as stored. Stored bytes that are valid UTF-8 are taken as UTF-8 (what writers
  // on Unix store); any other are the code page's (what writers on Windows store).
  const char* stored = archive_entry_pathname(e);
  if (!stored) stored = archive_entry_pathname_utf8(e);
  if (!stored) stored = "";
  std::string name = without_dot_prefix(stored);
  info.root = name.empty() && *stored;
  if (valid_utf8(name)) {
    info.utf8 = name;
    info.name = utf8_to_acp_lossy(name);
  } else {
    info.raw = name;
    info.name = name;
  }
  for (char& c : info.name)
    if (c == '/') c = '\\';
  while (!info.name.empty() && info.name.back() == '\\') info.name.pop_back();
  const mode_t type = archive_entry_filetype(e);
  info.directory = type == AE_IFDIR;
  info.link = (type != AE_IFREG && type != AE_IFDIR) || archive_entry_hardlink(e) != nullptr ||
              archive_entry_symlink(e) != nullptr;
  info.encrypted = archive_entry_is_encrypted(e) != 0;
  info.size_known = archive_entry_size_is_set(e) != 0;
  info.size = info.size_known ? archive_entry_size(e) : 0;
  info.compressed = info.size;
  if (archive_entry_mtime_is_set(e)) info.mtime = filetime_of(archive_entry_mtime(e), archive_entry_mtime_nsec(e));
  if (archive_entry_atime_is_set(e)) info.atime = filetime_of(archive_entry_atime(e), archive_entry_atime_nsec(e));
  if (archive_entry_birthtime_is_set(e))
    info.ctime = filetime_of(archive_entry_birthtime(e), archive_entry_birthtime_nsec(e));
  uint32_t a = info.directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (!(archive_entry_perm(e) & 0222)) a |= FILE_ATTRIBUTE_READONLY;
  info.attributes = a;
  return info;
}

std::vector<EntryInfo> list_archive(const std::string& path, const std::optional<std::string>& password) {
  Reader reader(path, password);
  std::vector<EntryInfo> entries;
  while (archive_entry* e = reader.next()) {
    EntryInfo info = describe(e);
    if (!info.root) entries.push_back(std::move(info));
  }
  return entries;
}

}  // namespace arcfam
