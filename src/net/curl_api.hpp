#pragma once
// The few libcurl functions the HTTPS client calls, bound once on the first request.

#include <curl/curl.h>

#include "tasklark/shell/result.hpp"

namespace tasklark::net {

struct CurlApi {
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

// Loads libcurl and runs its global set-up the first time; later calls answer the same table, or
// the same error.
const shell::Result<CurlApi>& curl_api();

}  // namespace tasklark::net
