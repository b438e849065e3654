// The hive files on disk: loaded when they change, written back whole (durable.h) so that a crash
// leaves the old or the new hive, never a torn one. Writers in other processes wait on the lock
// of the prefix folder; readers need none, as a hive file is only ever replaced whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "durable.h"
#include "folder_lock.h"
#include "prefix.h"
#include "registry.h"
#include "winerror.h"

namespace winapi::reg {

namespace {

struct Signature {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  int64_t mtime_ns = 0;
  bool operator==(const Signature&) const = default;
};

struct Cached {
  std::string path;
  Signature sig;
  bool loaded = false;
  bool bad = false;  // unparsable: reported, never overwritten
  Document doc;
};

std::recursive_mutex registry_lock;
Cached cache[2];

bool stat_file(const std::string& path, Signature& sig, int& err) {
  struct stat st;
  sig = Signature();
  if (stat(path.c_str(), &st) != 0) {
    err = errno;
    return err == ENOENT;
  }
  sig.exists = true;
  sig.dev = st.st_dev;
  sig.ino = st.st_ino;
  sig.size = st.st_size;
  sig.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

bool read_file(const std::string& path, std::string& text, int& err) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    return false;
  }
  text.clear();
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

DWORD load(Cached& c, Hive hive, const std::string& path) {
  Signature sig;
  int err = 0;
  if (!stat_file(path, sig, err)) return err == EACCES ? ERROR_ACCESS_DENIED : ERROR_CANTREAD;
  if (c.loaded && c.path == path && c.sig == sig) return c.bad ? ERROR_BADDB : ERROR_SUCCESS;
  c.path = path;
  c.sig = sig;
  c.loaded = true;
  c.bad = false;
  if (!sig.exists) {
    c.doc = new_document(hive == Hive::machine);
    return ERROR_SUCCESS;
  }
  std::string text;
  if (!read_file(path, text, err)) {
    c.loaded = false;
    return err == EACCES ? ERROR_ACCESS_DENIED : ERROR_CANTREAD;
  }
  size_t bad_line = 0;
  if (!parse(text, c.doc, bad_line)) {
    c.bad = true;
    c.doc = Document();
    return ERROR_BADDB;
  }
  return ERROR_SUCCESS;
}

DWORD save(Cached& c) {
  std::string text = serialize(c.doc);
  // Never put in place a hive that the reader would refuse: every later call on it would fail.
  Document check;
  size_t bad_line = 0;
  if (!parse(text, check, bad_line)) return ERROR_CANTWRITE;
  DWORD error = replace_file(c.path, text);
  if (error != ERROR_SUCCESS) return error;
  int err = 0;
  stat_file(c.path, c.sig, err);
  return ERROR_SUCCESS;
}

}  // namespace

std::string hive_path(Hive hive) { return prefix_dir() + (hive == Hive::machine ? "/system.reg" : "/user.reg"); }

DWORD with_hive(Hive hive, bool may_write, const std::function<DWORD(Document&, bool& changed)>& fn) {
  // The prefix first: creating it writes registry values, and its lock comes before ours.
  std::string path = hive_path(hive);
  std::lock_guard<std::recursive_mutex> guard(registry_lock);
  std::optional<FolderLock> writer;
  if (may_write) writer.emplace(path);
  Cached& c = cache[hive == Hive::machine ? 0 : 1];
  DWORD status = load(c, hive, path);
  if (status != ERROR_SUCCESS) return status;
  bool changed = false;
  status = fn(c.doc, changed);
  if (changed && may_write) {
    DWORD saved = save(c);
    if (saved != ERROR_SUCCESS) {
      c.loaded = false;  // memory is ahead of the file: reload on next use
      return saved;
    }
  } else if (changed) {
    c.loaded = false;  // a reader must not change the hive: forget what it did
  }
  return status;
}

std::optional<std::u16string> read_string(Hive hive, std::u16string_view key, std::u16string_view name) {
  std::optional<std::u16string> result;
  with_hive(hive, false, [&](Document& doc, bool&) -> DWORD {
    Key* k = find_key(doc.root, split_path(key));
    Value* v = k ? k->find_value(name) : nullptr;
    if (!v || (v->type != 1 && v->type != 2)) return ERROR_FILE_NOT_FOUND;
    std::u16string s;
    for (size_t i = 0; i + 1 < v->data.size(); i += 2) {
      char16_t ch = static_cast<char16_t>(v->data[i] | (v->data[i + 1] << 8));
      if (!ch) break;
      s.push_back(ch);
    }
    result = std::move(s);
    return ERROR_SUCCESS;
  });
  return result;
}

DWORD write_strings(Hive hive, std::u16string_view key,
                    const std::vector<std::pair<std::u16string, std::u16string>>& values, bool only_if_missing) {
  return with_hive(hive, true, [&](Document& doc, bool& changed) -> DWORD {
    Key* k = &doc.root;
    for (const auto& part : split_path(key)) {
      if (!k->find_subkey(part)) changed = true;
      k = &k->add_subkey(part);
    }
    for (const auto& [name, text] : values) {
      Value* v = k->find_value(name);
      if (v && only_if_missing) continue;
      std::vector<uint8_t> data = string_data(text);
      if (v && v->type == 1 && v->data == data) continue;
      if (!v) {
        k->values.push_back(Value{name, 1, {}});
        v = &k->values.back();
      }
      v->type = 1;
      v->data = std::move(data);
      k->touch();
      changed = true;
    }
    return ERROR_SUCCESS;
  });
}

}  // namespace winapi::reg
