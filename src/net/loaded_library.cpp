/*
 * Opens a shared library with dlopen and looks up symbols in it, and gives dlerror's reason when
 * loading fails.
 */
#include "tasklark/net/loaded_library.hpp"

namespace tasklark::net {

shell::Result<LoadedLibrary> LoadedLibrary::open(const char* soname) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    return shell::fail("cannot load " + std::string(soname) +
                       (why ? std::string(": ") + why : std::string()));
  }
  return LoadedLibrary(handle, soname);
}

void* LoadedLibrary::symbol(const char* name) const {
  // Clears any earlier error, so dlerror after this call reports only on this lookup.
  dlerror();
  return dlsym(handle_, name);
}

}  // namespace tasklark::net
