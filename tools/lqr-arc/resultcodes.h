// What the archiver libraries' result codes mean, for messages, and the exit status of each
// cause of failure a user may want to tell apart.
#pragma once
#include <string>

namespace lqr_arc {

// Exit statuses (docs/lqr-arc.md, --help).
enum ExitStatus : int {
  StatusFailed = 1,           // any other failure
  StatusUsage = 2,            // a command line the tool cannot use
  StatusLeftOut = 3,          // pack wrote the archive but left out what it names
  StatusNoSuchFile = 4,       // the archive does not exist
  StatusNotAnArchive = 5,     // no known family, or not of the family asked for
  StatusTruncated = 6,        // the archive ends early
  StatusDamaged = 7,          // headers, index or entry data damaged (entries named)
  StatusWrongPassword = 8,    // a password was given and it does not open the archive
  StatusMissingPassword = 9,  // the archive needs a password and none was given
};

// The status for a library's result code; passwordGiven tells a wrong password from a missing one.
int StatusOfResult(int code, bool passwordGiven);

// "error 32778 (0x800A): the password given is wrong"
std::string DescribeResult(int code, bool passwordGiven = false);

}  // namespace lqr_arc
