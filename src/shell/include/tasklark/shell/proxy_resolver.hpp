#pragma once
// GIO's desktop proxy resolver (glib-networking's GNOME module) reads the desktop's proxy schema as
// it is made and ends the process (g_error, SIGTRAP) where that schema is not installed or
// XDG_DATA_DIRS hides it: the web engine's network process then dies at its first connection.

namespace tasklark::shell {

// Where that schema cannot be found and the user chose no resolver, GIO is told to use the
// libproxy one, which reads the proxy variables of the environment. Call first thing at start,
// before any thread or web process exists: it sets an environment variable they inherit.
void choose_readable_proxy_resolver();

}  // namespace tasklark::shell
