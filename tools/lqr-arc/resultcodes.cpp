/*
 * Turns the archiver libraries' result codes into exit statuses and one-line messages.
 * StatusOfResult gives the password, not-an-archive, truncated and damaged codes their own
 * statuses, and StatusFailed for every other code. DescribeResult writes the code in decimal and
 * hex, then adds the text from the Texts table. Code 0x800A is the one case where passwordGiven
 * matters, in both functions.
 */
#include "resultcodes.h"

#include <cstdio>

namespace lqr_arc {

namespace {
// One row of Texts: a library result code and the text that follows "error N: " for it.
struct CodeText {
  int Code;
  const char* Text;
};
// The codes the archiver libraries share (docs/yz1-format.md lists the Yz1 library's).
constexpr CodeText Texts[] = {
    {-1, "the operation is not available for this archive"},
    {0x800B, "the archive was written by an incompatible version"},
    {0x8010, "a destination file already exists (give --overwrite to replace it)"},
    {0x8012, "a folder cannot be created, or a file or link is in the way"},
    {0x8013, "a destination file or the archive cannot be written"},
    {0x8017, "the archive is damaged"},
    {0x8018, "the archive cannot be opened"},
    {0x8019, "the file is not an archive of this family"},
    {0x801A, "a file to pack, or the archive, cannot be read"},
    {0x801C, "the library refused the command line"},
    {0x801E, "out of memory"},
    {0x8020, "cancelled"},
    {0x8021, "the archive handle is not open"},
    {0x8023, "beyond the library's limits"},
    {0x8025, "a temporary file cannot be created"},
    {0x802A, "a response file cannot be read"},
    {0x8031, "no such file to pack, or no such entry"},
    {0x8032, "the buffer is too small"},
    {0x8042, "the archive is truncated"},
    {0x8050, "an entry's name would leave the destination folder; nothing was written"},
    {0x8051, "the destination has too little free space for what the archive holds; nothing was written"},
};
}  // namespace

// Codes that have a row in Texts but no case here, such as 0x8010, still give StatusFailed.
int StatusOfResult(int code, bool passwordGiven) {
  switch (code) {
    case 0x800A: return passwordGiven ? StatusWrongPassword : StatusMissingPassword;
    case 0x8019: return StatusNotAnArchive;
    case 0x8042: return StatusTruncated;
    case 0x8017: return StatusDamaged;
    default: return StatusFailed;
  }
}

std::string DescribeResult(int code, bool passwordGiven) {
  // Negative codes skip the hex form, so -1 gives "error -1: the operation is not available for
  // this archive". 64 bytes hold the longest head either format can make.
  char head[64];
  if (code < 0)
    std::snprintf(head, sizeof head, "error %d", code);
  else
    std::snprintf(head, sizeof head, "error %d (0x%04X)", code, static_cast<unsigned>(code));
  // The libraries answer both with one code; the caller knows which it is.
  if (code == 0x800A)
    return std::string(head) + (passwordGiven ? ": the password given is wrong"
                                              : ": the archive is protected and no password was given (--password)");
  // A linear scan, so 0x8042 gives "error 32834 (0x8042): the archive is truncated".
  for (const CodeText& t : Texts)
    if (t.Code == code) return std::string(head) + ": " + t.Text;
  return std::string(head) + ": the library reported a failure";
}

}  // namespace lqr_arc
