/*
 * Opens libcurl by the build's soname on first use, binds the functions the HTTPS client calls
 * into a CurlApi table, and runs libcurl's global set-up. The result, a table or an error, is
 * computed once and kept in a function-local static.
 */
#include "curl_api.hpp"

#include "tasklark/net/https.hpp"
#include "tasklark/net/loaded_library.hpp"

namespace tasklark::net {
namespace {

shell::Result<CurlApi> load() {
  auto library = LoadedLibrary::open(TASKLARK_CURL_SONAME);
  if (!library) return library.take_error();
  CurlApi api;
  // Bound into a local because it is called only here, never by the HTTPS client.
  decltype(&curl_global_init) global_init = nullptr;
  const auto bound = all_bound({library->bind(global_init, "curl_global_init"),
                                library->bind(api.easy_init, "curl_easy_init"),
                                library->bind(api.easy_setopt, "curl_easy_setopt"),
                                library->bind(api.easy_getinfo, "curl_easy_getinfo"),
                                library->bind(api.easy_perform, "curl_easy_perform"),
                                library->bind(api.easy_cleanup, "curl_easy_cleanup"),
                                library->bind(api.easy_strerror, "curl_easy_strerror"),
                                library->bind(api.slist_append, "curl_slist_append"),
                                library->bind(api.slist_free_all, "curl_slist_free_all")});
  // A missing symbol fails before global set-up runs.
  if (!bound) return bound.take_error();
  if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    return shell::fail("the HTTPS library could not start");
  return api;
}

}  // namespace

const shell::Result<CurlApi>& curl_api() {
  // A function-local static: loaded once, safely, whichever thread asks first.
  static const shell::Result<CurlApi> api = load();
  return api;
}

shell::Result<void> load_https_library() {
  // Turns the shared table or error into a plain success or the same error text.
  if (const auto& api = curl_api(); !api) return shell::fail(api.error());
  return {};
}

}  // namespace tasklark::net
