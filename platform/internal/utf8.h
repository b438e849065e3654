// UTF-8 codec used by the code-page layer. Non-strict decoding turns each invalid sequence into
// U+FFFD; non-strict encoding turns lone surrogates into U+FFFD.
#pragma once
#include <string>
#include <string_view>

namespace winapi {

bool utf8_decode(std::string_view in, std::u16string& out, bool strict);
bool utf8_encode(std::u16string_view in, std::string& out, bool strict);

}  // namespace winapi
