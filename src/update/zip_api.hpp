#pragma once
// The libzip functions that read an update archive, bound once when the first archive is opened.

#include <zip.h>

#include "tasklark/shell/result.hpp"

namespace tasklark::update {

struct ZipApi {
  decltype(&zip_error_init) error_init = nullptr;
  decltype(&zip_error_fini) error_fini = nullptr;
  decltype(&zip_error_strerror) error_strerror = nullptr;
  decltype(&zip_source_buffer_create) source_buffer_create = nullptr;
  decltype(&zip_source_free) source_free = nullptr;
  decltype(&zip_open_from_source) open_from_source = nullptr;
  decltype(&zip_discard) discard = nullptr;
  decltype(&zip_strerror) archive_strerror = nullptr;
  decltype(&zip_get_num_entries) get_num_entries = nullptr;
  decltype(&zip_get_name) get_name = nullptr;
  decltype(&zip_file_get_external_attributes) file_get_external_attributes = nullptr;
  decltype(&zip_stat_index) stat_index = nullptr;
  decltype(&zip_fopen_index) fopen_index = nullptr;
  decltype(&zip_fread) file_read = nullptr;
  decltype(&zip_file_strerror) file_strerror = nullptr;
  decltype(&zip_fclose) file_close = nullptr;
};

// Loads libzip the first time; later calls answer the same table, or the same error.
const shell::Result<ZipApi>& zip_api();

}  // namespace tasklark::update
