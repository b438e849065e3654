// Code pages: the ANSI code page from the registry, and conversions through iconv.
#include "codepage.h"

#include <errno.h>
#include <iconv.h>

#include <atomic>
#include <cstring>
#include <map>
#include <string>

#include "utf8.h"
#include "winbase.h"
#include "winnls.h"
#include "winreg.h"

namespace winapi {
namespace {

// Code page used whenever the registry gives no usable ANSI code page, and the answer given while
// that lookup is still in progress.
constexpr unsigned kDefaultAcp = 932;

// Zero means not yet read: ansi_code_page fills it in, and reset_code_page_cache clears it again.
std::atomic<unsigned> cached_acp{0};
// Set on this thread only while the registry is being read, so a nested call from inside the
// registry code returns the default instead of recursing.
thread_local bool resolving_acp = false;

// iconv charset name of a Windows code page; nullptr when we do not know it.
const char* charset_name(unsigned cp) {
  // Also the list of code pages this layer accepts: resolve_code_page turns any number missing
  // here into 0, and decode and encode fail for it.
  switch (cp) {
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 874: return "CP874";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 437: return "CP437";
    case 737: return "CP737";
    case 775: return "CP775";
    case 850: return "CP850";
    case 852: return "CP852";
    case 855: return "CP855";
    case 857: return "CP857";
    case 860: return "CP860";
    case 861: return "CP861";
    case 862: return "CP862";
    case 863: return "CP863";
    case 864: return "CP864";
    case 865: return "CP865";
    case 866: return "CP866";
    case 869: return "CP869";
    case 10000: return "MACINTOSH";
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 20932: return "EUC-JP";
    case 28591: return "ISO-8859-1";
    case 28592: return "ISO-8859-2";
    case 28593: return "ISO-8859-3";
    case 28594: return "ISO-8859-4";
    case 28595: return "ISO-8859-5";
    case 28596: return "ISO-8859-6";
    case 28597: return "ISO-8859-7";
    case 28598: return "ISO-8859-8";
    case 28599: return "ISO-8859-9";
    case 28603: return "ISO-8859-13";
    case 28605: return "ISO-8859-15";
    case 54936: return "GB18030";
    default: return nullptr;
  }
}

// Double-byte code pages; only for these does a failed decode consider skipping a lead byte and
// its trail byte together.
bool is_dbcs(unsigned cp) { return cp == 932 || cp == 936 || cp == 949 || cp == 950; }

// Used only after is_lead_byte has matched. Code page 932 accepts 0x40-0x7E and 0x80-0xFC as the
// second byte; the others accept 0x40-0xFE.
bool is_trail_byte(unsigned cp, unsigned char b) {
  if (cp == 932) return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
  return b >= 0x40 && b <= 0xFE;
}

// One conversion descriptor per code page and direction, per thread (iconv keeps state).
class IconvCache {
 public:
  // Closes every descriptor this thread opened when the thread's cache is destroyed.
  ~IconvCache() {
    for (auto& [key, cd] : map_) iconv_close(cd);
  }
  // to_wide: charset -> UTF-16LE; otherwise UTF-16LE -> charset. Null when unavailable.
  iconv_t get(unsigned cp, bool to_wide) {
    // Two keys per code page, one for each direction: 1252 gives 2504 for encoding and 2505 for
    // decoding.
    unsigned key = cp * 2 + (to_wide ? 1 : 0);
    auto it = map_.find(key);
    if (it != map_.end()) {
      // Resets any shift state a previous conversion left behind, so each call starts fresh.
      iconv(it->second, nullptr, nullptr, nullptr, nullptr);
      return it->second;
    }
    const char* name = charset_name(cp);
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    if (name) cd = to_wide ? iconv_open("UTF-16LE", name) : iconv_open(name, "UTF-16LE");
    // A failed open is not stored, so the next call for that code page tries iconv_open again.
    if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
    map_.emplace(key, cd);
    return cd;
  }

 private:
  std::map<unsigned, iconv_t> map_;
};

// One cache per thread, so the descriptors and their state need no locking.
thread_local IconvCache iconv_cache;

// Substitute written for undecodable bytes in non-strict decoding: 0x30FB for 932, '?' for every
// other code page.
char16_t default_unicode_char(unsigned cp) { return cp == 932 ? 0x30FB : 0x003F; }

// Single bytes that Windows' tables define but the iconv tables leave out.
bool extra_byte_to_wide(unsigned cp, unsigned char b, char16_t& wc) {
  // Inverse of extra_wide_to_byte; the two tables must stay in step for round trips. Example: byte
  // 0xFE in 932 gives 0xF8F1 + 1 = 0xF8F2.
  if (cp == 932) {
    if (b == 0x80) return wc = 0x0080, true;
    if (b == 0xA0) return wc = 0xF8F0, true;
    if (b >= 0xFD) return wc = static_cast<char16_t>(0xF8F1 + (b - 0xFD)), true;
  } else if (cp == 1252) {
    if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) return wc = b, true;
  }
  return false;
}

bool extra_wide_to_byte(unsigned cp, char16_t wc, char& b) {
  if (cp == 932) {
    if (wc == 0x0080) return b = static_cast<char>(0x80), true;
    if (wc == 0xF8F0) return b = static_cast<char>(0xA0), true;
    if (wc >= 0xF8F1 && wc <= 0xF8F3) return b = static_cast<char>(0xFD + (wc - 0xF8F1)), true;
  } else if (cp == 1252) {
    if (wc == 0x81 || wc == 0x8D || wc == 0x8F || wc == 0x90 || wc == 0x9D) return b = static_cast<char>(wc), true;
  }
  return false;
}

// Text that is all ASCII takes the fast paths below, which copy units unchanged without iconv.
bool all_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool all_ascii(std::u16string_view s) {
  for (char16_t c : s)
    if (c >= 0x80) return false;
  return true;
}

// Accepts the ACP value as a 4-byte DWORD or as decimal text; anything unreadable or unsupported
// gives kDefaultAcp.
unsigned read_acp_from_registry() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Nls\\CodePage", 0, KEY_QUERY_VALUE,
                    &key) != ERROR_SUCCESS)
    return kDefaultAcp;
  char data[32] = {};
  // One byte is held back so that a string value can be terminated in place.
  DWORD size = sizeof(data) - 1;
  DWORD type = 0;
  LONG rc = RegQueryValueExA(key, "ACP", nullptr, &type, reinterpret_cast<LPBYTE>(data), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return kDefaultAcp;
  unsigned cp = 0;
  if (type == REG_DWORD && size == 4) {
    std::memcpy(&cp, data, 4);
  } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
    // The returned size may or may not count a terminator; writing one at the clamped end
    // terminates the text either way.
    data[std::min<DWORD>(size, sizeof(data) - 1)] = '\0';
    // Reads leading decimal digits and stops at the first other character; the bound keeps cp from
    // overflowing on a long digit string. Example: "1252" gives 1252, "abc" gives 0.
    for (const char* p = data; *p >= '0' && *p <= '9' && cp < 100000; ++p) cp = cp * 10 + static_cast<unsigned>(*p - '0');
  }
  // Keeps the value only when it resolves to itself: 0 through 3 are pseudo code pages and unknown
  // numbers resolve to 0, so both fall back to the default. CP_UTF8 resolves to itself and is
  // kept.
  return resolve_code_page(cp) == cp && cp > 3 ? cp : kDefaultAcp;
}

}  // namespace

unsigned ansi_code_page() {
  // After the first lookup, each call only reads the cached value.
  unsigned cp = cached_acp.load(std::memory_order_acquire);
  if (cp) return cp;
  // The registry converts its names through this layer: answer the default while resolving.
  if (resolving_acp) return kDefaultAcp;
  resolving_acp = true;
  // Reading the registry can change the last error, so the caller's value is restored afterwards.
  DWORD saved_error = GetLastError();
  cp = read_acp_from_registry();
  SetLastError(saved_error);
  resolving_acp = false;
  cached_acp.store(cp, std::memory_order_release);
  return cp;
}

// The next ansi_code_page call reads the registry again.
void reset_code_page_cache() { cached_acp.store(0, std::memory_order_release); }

// Maps the pseudo code pages to real ones; returns 0 for any number charset_name does not list.
unsigned resolve_code_page(unsigned code_page) {
  switch (code_page) {
    case CP_ACP:
    case 3:  // CP_THREAD_ACP
      return ansi_code_page();
    case CP_OEMCP:
      return GetOEMCP();
    case 2:  // CP_MACCP
      return 10000;
    case CP_UTF8:
      return CP_UTF8;
    default:
      return charset_name(code_page) ? code_page : 0;
  }
}

// Only the four double-byte code pages have lead bytes; for any other code page, UTF-8 included,
// every byte gives false.
bool is_lead_byte(unsigned code_page, unsigned char b) {
  switch (code_page) {
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950: return b >= 0x81 && b <= 0xFE;
    default: return false;
  }
}

// Returns false when the code page has no iconv converter or, in strict mode, at the first byte
// that neither iconv nor the extra table can decode.
bool decode(unsigned cp, std::string_view in, std::u16string& out, bool strict) {
  if (cp == CP_UTF8) return utf8_decode(in, out, strict);
  out.clear();
  // Bytes below 0x80 are taken as the same code points in every code page, one unit per byte.
  if (all_ascii(in)) {
    out.assign(in.begin(), in.end());
    return true;
  }
  iconv_t cd = iconv_cache.get(cp, true);
  if (!cd) return false;
  out.reserve(in.size());
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char buffer[1024];
  // Converts into 1024 bytes of UTF-16LE at a time, appending each chunk before looking at why
  // iconv stopped.
  while (src_left > 0) {
    char* dst = buffer;
    size_t dst_left = sizeof(buffer);
    size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
    // Joins each little-endian byte pair into one unit; iconv writes whole units, so no odd byte
    // is left over.
    for (char* p = buffer; p + 1 < dst; p += 2)
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8)));
    // A result other than -1 means all the input was consumed.
    if (rc != static_cast<size_t>(-1)) break;
    // The output buffer was full: the loop flushes it and continues from where iconv stopped.
    if (errno == E2BIG) continue;
    // Invalid or incomplete input at src.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    unsigned char b = static_cast<unsigned char>(*src);
    char16_t wc;
    if (extra_byte_to_wide(cp, b, wc)) {
      out.push_back(wc);
      ++src, --src_left;
      continue;
    }
    // Strict mode rejects the whole input at the first bad byte, leaving out only partly filled.
    if (strict) return false;
    out.push_back(default_unicode_char(cp));
    // A lead byte followed by a valid trail byte is skipped as one character, so the trail byte is
    // not decoded on its own. Example in 932: an unconvertible 0x81 0x40 skips 2 bytes; with 0x81
    // 0x20 only 0x81 is skipped and the space decodes next.
    size_t skip = (is_dbcs(cp) && is_lead_byte(cp, b) && src_left >= 2 &&
                   is_trail_byte(cp, static_cast<unsigned char>(src[1])))
                      ? 2
                      : 1;
    src += skip;
    src_left -= skip;
  }
  return true;
}

// Mirror of decode: converts UTF-16 to bytes through iconv, writes default_char ("?" when it is
// empty) for each unit or surrogate pair that cannot be converted, and sets used_default when that
// happens.
bool encode(unsigned cp, std::u16string_view in, std::string& out, std::string_view default_char,
            bool* used_default, bool strict) {
  if (used_default) *used_default = false;
  if (cp == CP_UTF8) return utf8_encode(in, out, strict);
  out.clear();
  if (all_ascii(in)) {
    out.assign(in.begin(), in.end());
    return true;
  }
  iconv_t cd = iconv_cache.get(cp, false);
  if (!cd) return false;
  // iconv reads UTF-16LE bytes, so each unit is laid out low byte first whatever the host's byte
  // order.
  std::string wide_bytes(in.size() * 2, '\0');
  for (size_t i = 0; i < in.size(); ++i) {
    wide_bytes[2 * i] = static_cast<char>(in[i] & 0xFF);
    wide_bytes[2 * i + 1] = static_cast<char>(in[i] >> 8);
  }
  out.reserve(in.size() * 2);
  char* src = wide_bytes.data();
  size_t src_left = wide_bytes.size();
  char buffer[1024];
  while (src_left > 0) {
    char* dst = buffer;
    size_t dst_left = sizeof(buffer);
    size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // iconv stops at a whole input unit, so src points at the low byte of the unit it rejected.
    char16_t wc = static_cast<char16_t>(static_cast<unsigned char>(src[0]) | (static_cast<unsigned char>(src[1]) << 8));
    char b;
    if (extra_wide_to_byte(cp, wc, b)) {
      out.push_back(b);
      src += 2, src_left -= 2;
      continue;
    }
    if (strict) return false;
    out.append(default_char.empty() ? std::string_view("?") : default_char);
    if (used_default) *used_default = true;
    size_t skip = 2;
    // Example: U+1F600, stored as D83D DE00, yields one default string, not two.
    if (wc >= 0xD800 && wc <= 0xDBFF && src_left >= 4) {
      char16_t next = static_cast<char16_t>(static_cast<unsigned char>(src[2]) | (static_cast<unsigned char>(src[3]) << 8));
      if (next >= 0xDC00 && next <= 0xDFFF) skip = 4;  // one default for the whole pair
    }
    src += skip;
    src_left -= skip;
  }
  return true;
}

// UTF-8 and the ANSI code pages share ASCII, so ASCII-only text is returned unchanged.
std::string ansi_to_utf8(std::string_view ansi) {
  if (all_ascii(ansi)) return std::string(ansi);
  return utf16_to_utf8(ansi_to_utf16(ansi));
}

std::string utf8_to_ansi(std::string_view utf8) {
  if (all_ascii(utf8)) return std::string(utf8);
  return utf16_to_ansi(utf8_to_utf16(utf8));
}

std::u16string ansi_to_utf16(std::string_view ansi) {
  std::u16string out;
  // When the ANSI code page has no converter, each byte becomes the unit with the same value.
  if (!decode(ansi_code_page(), ansi, out, false)) out.assign(ansi.begin(), ansi.end());
  return out;
}

std::string utf16_to_ansi(std::u16string_view wide) {
  std::string out;
  // When conversion fails, ASCII is kept and every other unit is written as '?'.
  if (!encode(ansi_code_page(), wide, out, "?", nullptr, false)) {
    out.clear();
    for (char16_t c : wide) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  return out;
}

// Both names are UTF-8. The ASCII path compares byte by byte without allocating; otherwise both
// are upper-cased in UTF-16, so names that differ only in the case of non-ASCII letters compare
// equal when casemap maps them.
bool names_equal_ignoring_case(std::string_view a, std::string_view b) {
  if (all_ascii(a) && all_ascii(b)) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (upcase_char(static_cast<unsigned char>(a[i])) != upcase_char(static_cast<unsigned char>(b[i])))
        return false;
    return true;
  }
  return upcase_key(a) == upcase_key(b);
}

// Upper-cases unit by unit with the one-to-one mapping, so the key has as many units as the name
// has in UTF-16.
std::u16string upcase_key(std::string_view utf8_name) {
  std::u16string key = utf8_to_utf16(utf8_name);
  for (char16_t& c : key) c = upcase_char(c);
  return key;
}

}  // namespace winapi
