#pragma once
// Minisign signatures (Ed25519; "Ed" over the bytes, "ED" over their BLAKE2b-512 digest) with the
// global signature over the trusted comment.

#include <string_view>

#include "tasklark/shell/result.hpp"

namespace tasklark::update {

inline constexpr std::string_view kInvalidEncoding = "Invalid encoding in minisign data";
inline constexpr std::string_view kUnsupportedAlgorithm =
    "This signature algorithm is not supported by this implementation";
inline constexpr std::string_view kDifferentKey =
    "The signature was created with a different key than the one provided";
inline constexpr std::string_view kVerificationFailed = "The signature verification failed";

// `signature` and `public_key` are the base64 texts of a signature file and a public key file.
shell::Result<void> verify_signature(std::string_view data, std::string_view signature,
                                     std::string_view public_key);

}  // namespace tasklark::update
