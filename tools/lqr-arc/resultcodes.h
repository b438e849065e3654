// What the archiver libraries' result codes mean, for messages.
#pragma once
#include <string>

namespace lqr_arc {

// "error 32778 (0x800A): a password is needed, or the one given is wrong"
std::string DescribeResult(int code);

}  // namespace lqr_arc
