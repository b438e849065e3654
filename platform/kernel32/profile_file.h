// A profile (INI) file as lines: each keeps its original bytes, so a write changes only the lines
// it means to change. Text is handled in the ANSI code page whatever the file's encoding.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "windef.h"

namespace winapi::profile {

enum class Encoding { ansi, utf8_bom, utf16le };

struct Line {
  std::string raw;   // original bytes, line break included; empty for a new or changed line
  std::string text;  // content in the ANSI code page, without the line break
  bool has_break = true;
  std::string break_bytes;  // the line's own break as found, reused when the line is rewritten
};

struct File {
  Encoding encoding = Encoding::ansi;
  std::string bom;           // the byte-order mark as found
  std::string line_break = "\r\n";  // the file's own style, for lines we add
  std::vector<Line> lines;
  std::string tail;          // a stray odd byte at the end of a UTF-16 file, kept
};

// Splits raw bytes into lines (CRLF, LF and CR all end a line).
File parse(std::string_view bytes);
std::string serialize(const File& file);

// Unix path of a profile file name: a bare name lives in the Windows folder.
bool resolve(const char* name, std::string& unix_path, DWORD& error);

// Reads the file; a missing file gives ERROR_FILE_NOT_FOUND.
bool load(const std::string& unix_path, File& file, DWORD& error);
// The file a store to unix_path replaces: the target of a symbolic link.
std::string replaced_path(const std::string& unix_path);
// Replaces the file durably (durable.h), keeping its mode.
bool store(const std::string& unix_path, const File& file, DWORD& error);
// Whether text, written into the file in its encoding, reads back as the same ANSI bytes.
bool reads_back(const File& file, std::string_view text);

// Line classification.
std::string_view trim(std::string_view s);
bool is_comment(std::string_view text);
// A "[name]" line: the name inside the brackets, blanks trimmed.
bool section_name(std::string_view text, std::string& name);
// A "key=value" line: key and value trimmed, value without one pair of matching quotes.
bool key_value(std::string_view text, std::string& key, std::string& value);
bool same_name(std::string_view a, std::string_view b);  // ignoring case, in the code page

}  // namespace winapi::profile
