// libarchive converts names through the calling thread's locale. Each entry point switches its
// thread to a UTF-8 locale for the call (the host's own locale is left alone), so that names
// come out as UTF-8 whatever the host set; formats whose writers stored code-page names say so
// with their hdrcharset option (reader.cpp).
#pragma once
#include <locale.h>

namespace arcfam {

class Utf8Locale {
 public:
  Utf8Locale() {
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (utf8) previous_ = uselocale(utf8);
  }
  ~Utf8Locale() {
    if (previous_) uselocale(previous_);
  }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

 private:
  locale_t previous_ = static_cast<locale_t>(0);
};

}  // namespace arcfam
