// One copy per profile: the application identifier's name on the session bus, through which a
// second start hands over to the running copy (org.freedesktop.Application.Activate), and a lock on
// the profile's folder for copies the bus cannot join (no session bus, another session).

#include <unistd.h>

#include <cstdio>

#include "gtk.backend.hpp"
#include "internal.hpp"

namespace tasklark::shell::gtk {

namespace {

constexpr const char* kInterface = "org.freedesktop.Application";
// The running copy's answer to a start on another profile: that start runs on its own.
constexpr const char* kOtherProfile = "com.velmora.tasklark.Error.OtherProfile";
// Where a starting copy says which profile it would open.
constexpr const char* kProfileKey = "profile";

constexpr const char* kIntrospection =
    "<node><interface name='org.freedesktop.Application'>"
    "<method name='Activate'><arg type='a{sv}' name='platform_data' direction='in'/></method>"
    "</interface></node>";

// An identifier's object path: dots become slashes ("/com/velmora/tasklark").
std::string object_path(const std::string& identifier) {
  std::string path = "/" + identifier;
  for (char& c : path)
    if (c == '.' || c == '-') c = c == '.' ? '/' : '_';
  return path;
}

std::string profile_of(GVariant* platform_data) {
  const char* profile = nullptr;
  if (platform_data && g_variant_lookup(platform_data, kProfileKey, "&s", &profile) && profile)
    return profile;
  return "";
}

}  // namespace

Instance::~Instance() {
  release();
  if (object_) g_dbus_connection_unregister_object(bus_, object_);
  if (bus_) g_object_unref(bus_);
}

void Instance::on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
  auto* instance = static_cast<Instance*>(self);
  if (g_strcmp0(method, "Activate") != 0) {
    g_dbus_method_invocation_return_dbus_error(
        invocation, "org.freedesktop.DBus.Error.UnknownMethod", "no such method");
    return;
  }
  GVariant* data = g_variant_get_child_value(parameters, 0);
  const std::string asked = profile_of(data);
  g_variant_unref(data);
  // A desktop's own activation names no profile: it means this one.
  if (!asked.empty() && asked != instance->profile_) {
    g_dbus_method_invocation_return_dbus_error(invocation, kOtherProfile,
                                               "this copy runs on another profile");
    return;
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
  instance->app_->second_start();
}

bool Instance::own_name() {
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", name_.c_str(), 4u /* DBUS_NAME_FLAG_DO_NOT_QUEUE */),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (!reply) return false;
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  g_variant_unref(reply);
  // 1: the primary owner now; 4: already it.
  named_ = answer == 1 || answer == 4;
  return named_;
}

bool Instance::hand_over() {
  GVariantBuilder data;
  g_variant_builder_init(&data, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&data, "{sv}", kProfileKey, g_variant_new_string(profile_.c_str()));
  // Lets the running copy's window take the focus that this start was given.
  for (const char* key : {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"}) {
    const char* token = g_getenv(key);
    if (!token || !*token) continue;
    g_variant_builder_add(
        &data, "{sv}",
        g_str_equal(key, "DESKTOP_STARTUP_ID") ? "desktop-startup-id" : "activation-token",
        g_variant_new_string(token));
  }
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, name_.c_str(), path_.c_str(), kInterface, "Activate", g_variant_new("(a{sv})", &data),
      nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, &error);
  if (reply) {
    g_variant_unref(reply);
    return true;
  }
  g_error_free(error);
  return false;
}

Instance::Claim Instance::claim(App& app) {
  app_ = &app;
  name_ = app.context().identifier;
  path_ = object_path(name_);
  profile_ = detail::data_home() + "/" + name_;
  // Without a session bus (or where it cannot be reached) the lock alone keeps the profile.
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus_) {
    static const GDBusInterfaceVTable vtable{&Instance::on_call, nullptr, nullptr, {}};
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    object_ = g_dbus_connection_register_object(bus_, path_.c_str(), node->interfaces[0], &vtable,
                                                this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    // Named or not, a start whose profile another copy holds goes on to the lock.
    if (!own_name() && hand_over()) return Claim::HandedOver;
  }
  auto lock = detail::take_profile_lock(profile_);
  // A folder the lock cannot be made in is no reason not to start; the bus name still counts.
  if (!lock) return Claim::Running;
  if (!*lock) {
    release();
    return Claim::Refused;
  }
  lock_ = **lock;
  return Claim::Running;
}

std::string Instance::refusal() const {
  return "tasklark is already running on this profile (" + profile_ +
         "), in a copy that cannot be reached from here. Only one copy can use a profile at a "
         "time: use the running copy, or end it and start tasklark again.";
}

void Instance::release() {
  if (named_ && bus_) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "ReleaseName", g_variant_new("(s)", name_.c_str()), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
  }
  named_ = false;
  if (lock_ >= 0) ::close(lock_);
  lock_ = -1;
}

void Instance::reclaim() {
  if (lock_ < 0) {
    if (auto lock = detail::take_profile_lock(profile_); lock && *lock) lock_ = **lock;
  }
  if (bus_ && !named_) own_name();
}

}  // namespace tasklark::shell::gtk
