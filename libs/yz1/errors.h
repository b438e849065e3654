// Failures inside the library carry the result code the entry point will return.
#pragma once
#include <stdexcept>
#include <string>

namespace yz1 {

class Error : public std::runtime_error {
 public:
  Error(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

}  // namespace yz1
