#pragma once
// UTF-8 as the WHATWG Encoding standard decodes it: every invalid sequence becomes U+FFFD, the
// same number of times a browser would show one.

#include <string>
#include <string_view>

namespace tasklark::net {

// `bytes` with each invalid UTF-8 sequence replaced by U+FFFD (a byte order mark is kept).
std::string utf8_replacing_invalid(std::string_view bytes);

}  // namespace tasklark::net
