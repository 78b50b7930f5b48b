// A stand-in of what a desktop provides behind the xdg-desktop-portal front end: the
// org.freedesktop.impl.portal.GlobalShortcuts back end. It binds every shortcut it is asked for as
// the trigger given on its command line (a desktop picks the trigger, and names it in its own
// words), prints "bound <id> <preferred trigger>" for each, and on SIGUSR1 presses and releases the
// last one bound.
// Usage: portal_standin <bus name> <trigger description>

#include <gio/gio.h>
#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace {

// Object path where the GlobalShortcuts interface is registered; press() also uses it as the
// sender path of the Activated and Deactivated signals.
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
// Introspection data parsed once in main: interfaces[0] is GlobalShortcuts and interfaces[1] is
// Session, in the order they appear here, and the registrations pick them by those indexes.
constexpr const char* kXml =
    "<node>"
    "<interface name='org.freedesktop.impl.portal.GlobalShortcuts'>"
    "<method name='CreateSession'><arg type='o' direction='in'/><arg type='o' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='a{sv}' direction='in'/>"
    "<arg type='u' direction='out'/><arg type='a{sv}' direction='out'/></method>"
    "<method name='BindShortcuts'><arg type='o' direction='in'/><arg type='o' direction='in'/>"
    "<arg type='a(sa{sv})' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='a{sv}' direction='in'/>"
    "<arg type='u' direction='out'/><arg type='a{sv}' direction='out'/></method>"
    "<method name='ListShortcuts'><arg type='o' direction='in'/><arg type='o' direction='in'/>"
    "<arg type='u' direction='out'/><arg type='a{sv}' direction='out'/></method>"
    "<signal name='Activated'><arg type='o'/><arg type='s'/><arg type='t'/><arg type='a{sv}'/>"
    "</signal>"
    "<signal name='Deactivated'><arg type='o'/><arg type='s'/><arg type='t'/><arg type='a{sv}'/>"
    "</signal>"
    "<signal name='ShortcutsChanged'><arg type='o'/><arg type='a(sa{sv})'/></signal>"
    "<property name='version' type='u' access='read'/>"
    "</interface>"
    "<interface name='org.freedesktop.impl.portal.Session'>"
    "<method name='Close'/><signal name='Closed'/>"
    "<property name='version' type='u' access='read'/>"
    "</interface>"
    "</node>";

// Shared state between the D-Bus handlers and the SIGUSR1 handler, all of which run on the one
// main loop.
struct Standin {
  GDBusConnection* bus = nullptr;
  GDBusNodeInfo* node = nullptr;
  // The command-line trigger text, reported as trigger_description for every shortcut regardless
  // of what the caller preferred.
  std::string trigger;
  std::string session;  // of the last shortcut bound
  // Id of the last shortcut bound; a later BindShortcuts call overwrites it.
  std::string id;
};

Standin standin;

// Builds the "shortcuts" result: one entry for id, or an empty list when id is empty, as in a
// ListShortcuts call before any binding.
GVariant* bound_list(const std::string& id) {
  GVariantBuilder info;
  g_variant_builder_init(&info, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&info, "{sv}", "description", g_variant_new_string("bound"));
  g_variant_builder_add(&info, "{sv}", "trigger_description",
                        g_variant_new_string(standin.trigger.c_str()));
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
  if (!id.empty())
    g_variant_builder_add(&list, "(s@a{sv})", id.c_str(), g_variant_builder_end(&info));
  else
    g_variant_builder_clear(&info);
  return g_variant_builder_end(&list);
}

// Property getter for both interfaces; their only property is version, so every read answers 1.
GVariant* get_version(GDBusConnection*, const char*, const char*, const char*, const char*,
                      GError**, gpointer) {
  return g_variant_new_uint32(1);
}

// Session method handler: the only method declared is Close, which is printed as "closed <session
// path>" and answered with an empty reply.
void on_session_call(GDBusConnection*, const char*, const char* path, const char*, const char*,
                     GVariant*, GDBusMethodInvocation* invocation, gpointer) {
  std::printf("closed %s\n", path);
  std::fflush(stdout);
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

// Answers CreateSession, BindShortcuts and ListShortcuts with response 0 and a results dictionary,
// which stays empty for CreateSession and any other method.
void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
             GVariant* params, GDBusMethodInvocation* invocation, gpointer) {
  GVariantBuilder results;
  g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
  if (g_str_equal(method, "CreateSession")) {
    const char* session = nullptr;
    // Child 1 is the session handle; child 0 is the request handle, which is not used.
    g_variant_get_child(params, 1, "&o", &session);
    // Static because GDBus keeps the vtable pointer for as long as the object stays registered.
    static const GDBusInterfaceVTable vtable{on_session_call, get_version, nullptr, {}};
    // Registers the Session interface at the session path so the caller can later close it.
    g_dbus_connection_register_object(standin.bus, session, standin.node->interfaces[1], &vtable,
                                      nullptr, nullptr, nullptr);
  } else if (g_str_equal(method, "BindShortcuts")) {
    const char* session = nullptr;
    g_variant_get_child(params, 1, "&o", &session);
    GVariant* shortcuts = g_variant_get_child_value(params, 2);
    GVariantIter iter;
    g_variant_iter_init(&iter, shortcuts);
    const char* id = nullptr;
    GVariant* info = nullptr;
    // Each entry is (id, options); when "preferred_trigger" is absent, preferred stays "" and the
    // line ends with an empty field.
    while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &info)) {
      const char* preferred = "";
      g_variant_lookup(info, "preferred_trigger", "&s", &preferred);
      std::printf("bound %s %s\n", id, preferred);
      standin.id = id;
      g_variant_unref(info);
    }
    g_variant_unref(shortcuts);
    std::fflush(stdout);
    // Copies the path now, because "&o" only borrows it from params for the length of this call.
    standin.session = session;
    g_variant_builder_add(&results, "{sv}", "shortcuts", bound_list(standin.id));
  } else if (g_str_equal(method, "ListShortcuts")) {
    g_variant_builder_add(&results, "{sv}", "shortcuts", bound_list(standin.id));
  }
  // Passing the builder's address ends it into the a{sv} value, so results needs no separate
  // clear.
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(ua{sv})", 0u, &results));
}

// Called on the main loop for each SIGUSR1; before any BindShortcuts there is no session, so
// nothing is emitted.
gboolean press(gpointer) {
  if (standin.session.empty()) return G_SOURCE_CONTINUE;
  GVariantBuilder none;
  for (const char* signal : {"Activated", "Deactivated"}) {
    // Reinitialised on each pass because g_variant_builder_end in the previous signal consumed it.
    g_variant_builder_init(&none, G_VARIANT_TYPE_VARDICT);
    // A null destination broadcasts each signal; the timestamp is in milliseconds, from
    // microseconds divided by 1000.
    g_dbus_connection_emit_signal(
        standin.bus, nullptr, kPath, "org.freedesktop.impl.portal.GlobalShortcuts", signal,
        g_variant_new("(ost@a{sv})", standin.session.c_str(), standin.id.c_str(),
                      static_cast<guint64>(g_get_real_time() / 1000), g_variant_builder_end(&none)),
        nullptr);
  }
  std::printf("pressed %s\n", standin.id.c_str());
  std::fflush(stdout);
  // Keeps the handler so that every later SIGUSR1 presses again.
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: portal_standin <bus name> <trigger description>\n");
    // Status 2 for wrong usage, unlike 1 when the session bus cannot be reached.
    return 2;
  }
  standin.trigger = argv[2];
  standin.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!standin.bus) return 1;
  standin.node = g_dbus_node_info_new_for_xml(kXml, nullptr);
  static const GDBusInterfaceVTable vtable{on_call, get_version, nullptr, {}};
  g_dbus_connection_register_object(standin.bus, kPath, standin.node->interfaces[0], &vtable,
                                    nullptr, nullptr, nullptr);
  // The name is requested asynchronously without callbacks, so the process neither reports nor
  // reacts to winning or losing it.
  g_bus_own_name_on_connection(standin.bus, argv[1], G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr,
                               nullptr, nullptr);
  g_unix_signal_add(SIGUSR1, press, nullptr);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // The loop is never quit; the process runs until it is killed.
  g_main_loop_run(loop);
}
