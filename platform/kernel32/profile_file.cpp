// Profile files on disk: encodings, line splitting, atomic replacement.
#include "profile_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "codepage.h"
#include "durable.h"
#include "errno_map.h"
#include "pathmap.h"
#include "winerror.h"

namespace winapi::profile {

namespace {

// Pairs bytes into little-endian UTF-16 units, low byte first. A final odd byte would be dropped,
// which is why parse moves it into the tail first.
std::u16string units(std::string_view bytes) {
  std::u16string out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  return out;
}

// Undoes units: each unit becomes two bytes, low then high, so bytes_of(units(b)) gives back b for
// any even-length b.
std::string bytes_of(std::u16string_view w) {
  std::string out;
  for (char16_t c : w) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// Splits text of one unit type into lines, calling add(content, line_with_break, has_break).
template <typename S, typename F>
void split_lines(const S& text, F add) {
  // Works on byte strings and UTF-16 strings alike, since it only compares units with CR and LF.
  // An empty text yields no lines. Text that ends without a break yields a last line whose
  // has_break is false.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    size_t next = end;
    // CR followed by LF is one two-unit break, and a lone CR or LF is one unit. For "a\r\r\nb" the
    // lines are "a" (break CR), "" (break CRLF) and "b" (no break).
    if (next < text.size()) next += (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;
    add(text.substr(start, end - start), text.substr(start, next - start), next > end);
    start = next;
  }
}

}  // namespace

File parse(std::string_view bytes) {
  File file;
  std::string_view body = bytes;
  // The mark FF FE selects UTF-16LE. It is kept in bom so that serialize writes it back unchanged.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    file.encoding = Encoding::utf16le;
    file.bom = std::string(bytes.substr(0, 2));
    body = bytes.substr(2);
    if (body.size() % 2) {
      file.tail = std::string(body.substr(body.size() - 1));
      body.remove_suffix(1);
    }
    std::u16string w = units(body);
    split_lines(w, [&](const std::u16string& content, const std::u16string& whole, bool has_break) {
      // raw and break_bytes stay in the file's UTF-16 bytes, while text is converted to ANSI, the
      // form that every lookup compares.
      file.lines.push_back(Line{bytes_of(whole), utf16_to_ansi(content), has_break, bytes_of(whole.substr(content.size()))});
    });
  } else {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
      file.encoding = Encoding::utf8_bom;
      file.bom = std::string(bytes.substr(0, 3));
      body = bytes.substr(3);
    }
    std::string b(body);
    split_lines(b, [&](const std::string& content, const std::string& whole, bool has_break) {
      // Without a UTF-8 mark the content bytes are the text as they stand; only a file with the
      // mark is converted.
      file.lines.push_back(Line{whole, file.encoding == Encoding::utf8_bom ? utf8_to_ansi(content) : content,
                                has_break, whole.substr(content.size())});
    });
  }
  // Lines we add follow the file's first line break.
  for (const auto& line : file.lines) {
    if (!line.has_break) continue;
    std::string_view b = line.break_bytes;
    size_t width = file.encoding == Encoding::utf16le ? 2 : 1;
    // In UTF-16 the width is 2, so a four-byte break is CRLF; otherwise the first unit tells LF
    // from CR. A file with no break at all keeps the CRLF default.
    file.line_break = b.size() == 2 * width ? "\r\n" : b[0] == '\n' ? "\n" : "\r";
    break;
  }
  return file;
}

std::string serialize(const File& file) {
  std::string out = file.bom;
  for (const auto& line : file.lines) {
    // A line with its original bytes is copied as is, so an untouched line never passes through a
    // code-page conversion.
    if (!line.raw.empty()) {
      out += line.raw;
      continue;
    }
    std::string text = line.text;
    // A new line has empty break_bytes, so the file's break style is appended before encoding and
    // comes out as UTF-16 in a UTF-16 file. A rewritten line keeps its own break_bytes, which are
    // already in the file's encoding.
    if (line.has_break && line.break_bytes.empty()) text += file.line_break;
    switch (file.encoding) {
      case Encoding::ansi: out += text; break;
      case Encoding::utf8_bom: out += ansi_to_utf8(text); break;
      case Encoding::utf16le: out += bytes_of(ansi_to_utf16(text)); break;
    }
    if (line.has_break) out += line.break_bytes;
  }
  out += file.tail;
  return out;
}

bool resolve(const char* name, std::string& unix_path, DWORD& error) {
  // A name with no backslash, slash or colon goes in the Windows folder: "app.ini" becomes
  // C:\windows\app.ini before it is mapped to a Unix path.
  if (!name) name = "win.ini";  // no file named: the system's own profile
  if (!*name) {
    error = ERROR_INVALID_PARAMETER;
    return false;
  }
  std::string_view n(name);
  std::string path;
  if (n.find_first_of("\\/:") == std::string_view::npos)
    path = "C:\\windows\\" + std::string(n);
  else
    path = std::string(n);
  return windows_to_unix(path, unix_path, error);
}

bool load(const std::string& unix_path, File& file, DWORD& error) {
  int fd = open(unix_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = error_from_errno(errno);
    return false;
  }
  struct stat st;
  // Unix lets a directory be opened read-only, so it is refused here as access denied. If fstat
  // itself fails, reading goes on.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    error = ERROR_ACCESS_DENIED;
    return false;
  }
  std::string bytes;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = error_from_errno(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  // Parsing happens only after the whole file is read, so a read error leaves the caller's File
  // untouched.
  file = parse(bytes);
  return true;
}

std::string replaced_path(const std::string& unix_path) {
  // The target of a symbolic link is replaced, not the link itself.
  char real[PATH_MAX];
  // If realpath fails, as it does for a file that does not exist yet, the path is used as given.
  return realpath(unix_path.c_str(), real) ? std::string(real) : unix_path;
}

bool store(const std::string& unix_path, const File& file, DWORD& error) {
  std::string target = replaced_path(unix_path);
  // Stays -1 when no file exists yet. Otherwise the old permission bits are passed on to the
  // replacement.
  int mode = -1;
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    // Read-only is the owner lacking write permission (root included, as on Windows).
    if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR) || access(target.c_str(), W_OK) != 0) {
      error = ERROR_ACCESS_DENIED;
      return false;
    }
    mode = static_cast<int>(st.st_mode & 07777);
  } else if (errno != ENOENT) {
    error = error_from_errno(errno);
    return false;
  }
  size_t slash = target.rfind('/');
  // Gives the folder that holds the target: "/a.ini" gives "/", and a name without a slash gives
  // ".".
  std::string dir = slash == std::string::npos ? "." : target.substr(0, slash ? slash : 1);
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  error = replace_file(target, serialize(file), mode);
  return error == ERROR_SUCCESS;
}

bool reads_back(const File& file, std::string_view text) {
  switch (file.encoding) {
    case Encoding::ansi: return true;
    // A round trip through the file's encoding must give back the same bytes, or a later lookup
    // would miss the text.
    case Encoding::utf8_bom: return utf8_to_ansi(ansi_to_utf8(text)) == text;
    case Encoding::utf16le: return utf16_to_ansi(ansi_to_utf16(text)) == text;
  }
  return false;
}

std::string_view trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

bool is_comment(std::string_view text) {
  std::string_view t = trim(text);
  return !t.empty() && t[0] == ';';
}

bool section_name(std::string_view text, std::string& name) {
  std::string_view t = trim(text);
  if (t.empty() || t[0] != '[') return false;
  t.remove_prefix(1);
  size_t close = t.find(']');
  // A missing ']' makes the rest of the line the name, and text after ']' is ignored, so "[ Main ]
  // x" names "Main".
  name = std::string(trim(close == std::string_view::npos ? t : t.substr(0, close)));
  return true;
}

bool key_value(std::string_view text, std::string& key, std::string& value) {
  if (is_comment(text)) return false;
  size_t eq = text.find('=');
  if (eq == std::string_view::npos) return false;
  std::string_view k = trim(text.substr(0, eq));
  // A key beginning with '[' marks a section header such as "[a=b]", not a key line.
  if (!k.empty() && k[0] == '[') return false;
  std::string_view v = trim(text.substr(eq + 1));
  // One pair of matching quotes is removed: "\"a b\"" gives a b, while a lone quote character
  // stays as it is.
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
  key = std::string(k);
  value = std::string(v);
  return true;
}

bool same_name(std::string_view a, std::string_view b) {
  // For equal-length pure-ASCII names, folding a–z to upper case decides without any conversion.
  if (a.size() == b.size()) {
    bool plain = true, equal = true;
    for (size_t i = 0; i < a.size(); ++i) {
      auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
      if (x >= 0x80 || y >= 0x80) {
        plain = false;
        break;
      }
      if ((x >= 'a' && x <= 'z' ? x - 32 : x) != (y >= 'a' && y <= 'z' ? y - 32 : y)) equal = false;
    }
    if (plain) return equal;
  }
  // Otherwise both names go through UTF-16 and are compared unit by unit after upcase_char, so
  // they must match in unit count as well.
  std::u16string wa = ansi_to_utf16(a), wb = ansi_to_utf16(b);
  if (wa.size() != wb.size()) return false;
  for (size_t i = 0; i < wa.size(); ++i)
    if (upcase_char(wa[i]) != upcase_char(wb[i])) return false;
  return true;
}

}  // namespace winapi::profile
