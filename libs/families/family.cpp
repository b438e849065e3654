/*
 * Picks, when the library is compiled, the one Family description it answers to, and turns on
 * libarchive's readers for it. Exactly one LQR_FAMILY_* definition selects both, so family() and
 * enable_read_formats() cannot disagree about the kind. Every family shares the same
 * progress-window class name.
 */
#include "family.h"

#include <archive.h>

namespace arcfam {

namespace {
// Two levels are needed so that LQR_MAIN is expanded before '#' turns it into text; a single level
// would give the macro's name instead of its value.
#define ARC_TEXT2(x) #x
#define ARC_TEXT(x) ARC_TEXT2(x)
// The string literal from ARC_TEXT is joined at compile time with "ProgressWindow" into one class
// name.
constexpr const char* kWindowClass = ARC_TEXT(LQR_MAIN) "ProgressWindow";
}  // namespace

// A function-local static is built on the first call only, and C++ makes that first initialisation
// thread-safe; later calls return the same object.
const Family& family() {
#if defined(LQR_FAMILY_LHA)
  // The fields are kind, message name, listing Mode and whether the family writes, in Family's
  // order; LHA and RAR are read-only.
  static const Family f{Kind::Lha, "LHA", "lha", false, kWindowClass};
#elif defined(LQR_FAMILY_ZIP)
  static const Family f{Kind::Zip, "ZIP", "zip", true, kWindowClass};
#elif defined(LQR_FAMILY_CAB)
  static const Family f{Kind::Cab, "CAB", "cab", true, kWindowClass};
#elif defined(LQR_FAMILY_TAR)
  static const Family f{Kind::Tar, "tar", "tar", true, kWindowClass};
#elif defined(LQR_FAMILY_RAR)
  static const Family f{Kind::Rar, "RAR", "rar", false, kWindowClass};
#elif defined(LQR_FAMILY_7Z)
  static const Family f{Kind::SevenZip, "7z", "7z", true, kWindowClass};
#else
#error "one LQR_FAMILY_* must be defined"
#endif
  return f;
}

void enable_read_formats(archive* a) {
  switch (family().kind) {
    case Kind::Lha:
      archive_read_support_format_lha(a);
      break;
    case Kind::Zip:
      archive_read_support_format_zip(a);
      break;
    case Kind::Cab:
      archive_read_support_format_cab(a);
      break;
    // Tar is also read through libarchive's compression filters, so compressed tar archives open
    // as well; gzip input may instead be decoded by Gunzip before libarchive sees it.
    case Kind::Tar:
      archive_read_support_format_tar(a);
      archive_read_support_format_gnutar(a);
      archive_read_support_filter_gzip(a);
      archive_read_support_filter_bzip2(a);
      archive_read_support_filter_compress(a);
      archive_read_support_filter_xz(a);
      archive_read_support_filter_zstd(a);
      break;
    case Kind::Rar:
      archive_read_support_format_rar(a);
      archive_read_support_format_rar5(a);
      break;
    case Kind::SevenZip:
      archive_read_support_format_7zip(a);
      break;
  }
}

}  // namespace arcfam
