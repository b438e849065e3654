// UTF-8 <-> UTF-16, written out because file names cross this boundary on every call.
#include "codepage.h"
#include "utf8.h"

namespace winapi {
namespace {

// What becomes of a byte sequence that is not UTF-8.
enum class Invalid { Fail, Replace, KeepByte };

// The failure mode is fixed at compile time. On Fail, out keeps the units decoded before the bad
// sequence.
template <Invalid on_invalid>
bool decode(std::string_view in, std::u16string& out) {
  out.clear();
  // A byte never yields more than one UTF-16 unit, and four bytes yield two, so in.size() units
  // always suffice.
  out.reserve(in.size());
  size_t i = 0;
  const size_t n = in.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    if (c < 0x80) {
      // Names are mostly ASCII: a run of it is widened in one step.
      size_t end = i + 1;
      while (end < n && static_cast<unsigned char>(in[end]) < 0x80) ++end;
      size_t at = out.size();
      out.resize(at + (end - i));
      for (size_t k = i; k < end; ++k) out[at + (k - i)] = static_cast<char16_t>(in[k]);
      i = end;
      continue;
    }
    unsigned need = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // C0 and C1 could only start overlong two-byte forms, and F5 and above exceed U+10FFFF. Such
    // leads leave need at 0 and count as invalid.
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3, cp = c & 0x07, min = 0x10000;
    }
    size_t j = i + 1;
    bool ok = need > 0;
    for (unsigned k = 0; ok && k < need; ++k, ++j) {
      if (j >= n || (static_cast<unsigned char>(in[j]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (static_cast<unsigned char>(in[j]) & 0x3F);
    }
    // min rejects overlong three- and four-byte forms; for example, E0 80 80 decodes to 0. The top
    // limit catches F4 90 and above, and surrogate code points are not valid UTF-8.
    if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      if constexpr (on_invalid == Invalid::Fail) {
        return false;
      } else if constexpr (on_invalid == Invalid::Replace) {
        out.push_back(0xFFFD);
        // Skip the lead byte and any continuation bytes that belonged to it.
        j = i + 1;
        while (j < n && j < i + 1 + need && (static_cast<unsigned char>(in[j]) & 0xC0) == 0x80) ++j;
        i = j;
      } else {
        // The raw byte becomes the unit of the same value, 0x80 to 0xFF, so each invalid byte
        // survives one for one.
        out.push_back(c);
        ++i;
      }
      continue;
    }
    // Above U+FFFF a surrogate pair is written. For U+1F600, subtracting 0x10000 leaves 0xF600,
    // giving 0xD83D and 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i = j;
  }
  return true;
}

}  // namespace

bool utf8_decode(std::string_view in, std::u16string& out, bool strict) {
  // strict fails on the first bad sequence. Otherwise bad sequences become U+FFFD and the call
  // returns true.
  return strict ? decode<Invalid::Fail>(in, out) : decode<Invalid::Replace>(in, out);
}

bool utf8_encode(std::u16string_view in, std::string& out, bool strict) {
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t cp = in[i];
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A high surrogate joins only a low one that directly follows it. A lone or reversed
      // surrogate fails in strict mode or becomes U+FFFD, which is encoded as EF BF BD.
      if (cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
        ++i;
      } else {
        if (strict) return false;
        cp = 0xFFFD;
      }
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return true;
}

std::u16string utf8_to_utf16(std::string_view utf8) {
  std::u16string out;
  utf8_decode(utf8, out, false);
  return out;
}

std::u16string utf8_to_utf16_keeping_bytes(std::string_view utf8) {
  std::u16string out;
  decode<Invalid::KeepByte>(utf8, out);
  return out;
}

std::string utf16_to_utf8(std::u16string_view wide) {
  std::string out;
  utf8_encode(wide, out, false);
  return out;
}

}  // namespace winapi
