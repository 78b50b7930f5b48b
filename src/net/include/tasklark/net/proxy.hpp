#pragma once
// The user's proxy variables, as curl reads them but in both cases: HTTPS_PROXY / https_proxy for
// https addresses, HTTP_PROXY / http_proxy for http ones, ALL_PROXY / all_proxy for either where
// its own is unset, NO_PROXY / no_proxy for the hosts that go direct. Lower case wins where both
// are set.

#include <string>
#include <string_view>

namespace tasklark::net {

struct Proxy {
  std::string https;
  std::string http;
  std::string no_proxy;
  std::string all;
  static Proxy from_environment();
  // The proxy for an address, chosen by its scheme; empty when none.
  const std::string& for_address(std::string_view url) const;
};

}  // namespace tasklark::net
