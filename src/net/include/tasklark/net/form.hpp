#pragma once
// application/x-www-form-urlencoded, byte for byte as the WHATWG URL standard serializes and parses
// it: token request bodies, the authorize address's query, the sign-in redirect's query.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tasklark::net {

// Name and value pairs in order; a name may repeat.
using FormPairs = std::vector<std::pair<std::string, std::string>>;

// "name=value" joined by "&": a blank becomes "+", and every byte but ASCII letters, digits and
// "*-._" is percent-encoded (upper-case hex). Invalid UTF-8 is first replaced by U+FFFD.
std::string form_serialize(const FormPairs& pairs);

// Splits at "&" (empty pieces skipped) and the first "=", turns "+" into a blank, decodes percent
// escapes (a "%" without two hex digits stays as it is) and replaces invalid UTF-8 by U+FFFD.
FormPairs form_parse(std::string_view text);

}  // namespace tasklark::net
