#pragma once
// A shared library opened on first use instead of at start. The TLS stack behind libcurl and
// libzip is some twenty libraries: linked, they add about 25 ms and 4 MiB to every start, though
// most runs never send a request or open an archive.

#include <dlfcn.h>

#include <initializer_list>
#include <string>

#include "tasklark/shell/result.hpp"

namespace tasklark::net {

class LoadedLibrary {
 public:
  // `soname` is the name the build linked against ("libcurl.so.4"), found on the loader's path. A
  // plain text, kept whole in the program: the update tests rename it there.
  static shell::Result<LoadedLibrary> open(const char* soname);

  // The symbol as a function pointer of the declared type: `bind(api.easy_init, "curl_easy_init")`.
  template <class F>
  shell::Result<void> bind(F*& slot, const char* name) const {
    void* found = symbol(name);
    if (!found) return shell::fail(soname_ + " has no " + name);
    slot = reinterpret_cast<F*>(found);
    return {};
  }

 private:
  LoadedLibrary(void* handle, std::string soname) : handle_(handle), soname_(std::move(soname)) {}
  void* symbol(const char* name) const;

  // Never closed: the functions bound from it are kept for the life of the process.
  void* handle_;
  std::string soname_;
};

// The first failure among a table's binds, if any: `all_bound({lib.bind(...), lib.bind(...)})`.
inline shell::Result<void> all_bound(std::initializer_list<shell::Result<void>> binds) {
  for (const auto& bound : binds)
    if (!bound) return bound.take_error();
  return {};
}

}  // namespace tasklark::net
