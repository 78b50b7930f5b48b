/*
 * Loads libzip at run time under the soname the build names and binds, by their symbol names, the
 * functions the archive reader uses.
 */
#include "zip_api.hpp"

#include "tasklark/net/loaded_library.hpp"
#include "tasklark/update/package.hpp"

namespace tasklark::update {
namespace {

shell::Result<ZipApi> load() {
  auto library = net::LoadedLibrary::open(TASKLARK_ZIP_SONAME);
  if (!library) return library.take_error();
  ZipApi api;
  const auto bound = net::all_bound({
      library->bind(api.error_init, "zip_error_init"),
      library->bind(api.error_fini, "zip_error_fini"),
      library->bind(api.error_strerror, "zip_error_strerror"),
      library->bind(api.source_buffer_create, "zip_source_buffer_create"),
      library->bind(api.source_free, "zip_source_free"),
      library->bind(api.open_from_source, "zip_open_from_source"),
      library->bind(api.discard, "zip_discard"),
      library->bind(api.archive_strerror, "zip_strerror"),
      library->bind(api.get_num_entries, "zip_get_num_entries"),
      library->bind(api.get_name, "zip_get_name"),
      library->bind(api.file_get_external_attributes, "zip_file_get_external_attributes"),
      library->bind(api.stat_index, "zip_stat_index"),
      library->bind(api.fopen_index, "zip_fopen_index"),
      library->bind(api.file_read, "zip_fread"),
      library->bind(api.file_strerror, "zip_file_strerror"),
      library->bind(api.file_close, "zip_fclose"),
  });
  if (!bound) return bound.take_error();
  return api;
}

}  // namespace

const shell::Result<ZipApi>& zip_api() {
  // A function-local static, so the library is loaded once on first use with thread-safe
  // initialisation. A failure is kept too, and every later call returns the same error without
  // retrying.
  static const shell::Result<ZipApi> api = load();
  return api;
}

shell::Result<void> load_archive_library() {
  // The first call does the loading, so calling this early moves any load error to a known point.
  if (const auto& api = zip_api(); !api) return shell::fail(api.error());
  return {};
}

}  // namespace tasklark::update
