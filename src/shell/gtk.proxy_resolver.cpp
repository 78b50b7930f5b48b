/*
 * Sets GIO_USE_PROXY_RESOLVER to libproxy only when the variable is unset and no
 * org.gnome.system.proxy schema is installed. The zero overwrite flag also keeps any value set in
 * the meantime.
 */
#include "tasklark/shell/proxy_resolver.hpp"

#include <gio/gio.h>

#include <cstdlib>

namespace tasklark::shell {
namespace {

constexpr const char* kResolverVariable = "GIO_USE_PROXY_RESOLVER";
constexpr const char* kDesktopProxySchema = "org.gnome.system.proxy";

bool desktop_proxy_schema_found() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return false;
  // The recursive lookup also searches parent sources. The schema is only probed for existence,
  // then released.
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, kDesktopProxySchema, TRUE);
  if (!schema) return false;
  g_settings_schema_unref(schema);
  return true;
}

}  // namespace

void choose_readable_proxy_resolver() {
  if (std::getenv(kResolverVariable) || desktop_proxy_schema_found()) return;
  ::setenv(kResolverVariable, "libproxy", 0);
}

}  // namespace tasklark::shell
