/*
 * Reads proxy settings from the environment and picks one for a URL: the proxy for the URL's
 * scheme, else the all-protocols one.
 */
#include "tasklark/net/proxy.hpp"

#include <cstdlib>

namespace tasklark::net {
namespace {

std::string env(const char* lower_name, const char* upper_name) {
  // When both spellings are set, the lowercase one wins.
  if (const char* v = std::getenv(lower_name)) return v;
  if (const char* v = std::getenv(upper_name)) return v;
  return {};
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = text[i];
    // Only the text is folded to lowercase, so a prefix must be given in lowercase.
    if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

Proxy Proxy::from_environment() {
  return {env("https_proxy", "HTTPS_PROXY"), env("http_proxy", "HTTP_PROXY"),
          env("no_proxy", "NO_PROXY"), env("all_proxy", "ALL_PROXY")};
}

const std::string& Proxy::for_address(std::string_view url) const {
  const std::string& own = starts_with_ignoring_case(url, "https://") ? https : http;
  return own.empty() ? all : own;
}

}  // namespace tasklark::net
