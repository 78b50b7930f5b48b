// Global shortcuts through the desktop's GlobalShortcuts portal (org.freedesktop.portal.
// GlobalShortcuts): the desktop owns the key, so it works whichever program has the focus, native
// Wayland ones included. One portal session per shortcut; the desktop answers what it bound, in its
// own words, and may first ask its user.

#include <map>
#include <memory>

#include "gtk.backend.hpp"
#include "tasklark/shell/accelerator.hpp"

namespace tasklark::shell::gtk {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcuts = "org.freedesktop.portal.GlobalShortcuts";

// What one portal session holds. The shortcut string is also the id sent in BindShortcuts, which
// is how on_activation matches the portal's Activated and Deactivated signals to an entry.
struct Bound {
  std::string label;
  std::string shortcut;
};

// A bind waiting for the portal's answer: `reply` gets the outcome when a portal exists, and
// `unavailable` runs instead when none does.
struct Pending {
  std::string label, shortcut;
  detail::Reply reply;
  std::function<void()> unavailable;
};

// `known` moves from Unknown to Asking to Yes or No and never goes back, so the portal is asked
// once per process. `bus` is set by ask_portal before any request is built.
struct PortalState {
  App* app = nullptr;
  GDBusConnection* bus = nullptr;
  enum class Known { Unknown, Asking, Yes, No } known = Known::Unknown;
  std::vector<Pending> waiting;             // binds that came while the portal was asked for
  std::map<std::string, Bound> by_session;  // session handle -> what it holds
  unsigned tokens = 0;
};

PortalState& portal() {
  static PortalState state;
  return state;
}

// Tells whether GDK opened an X11 display: the type names of GDK's X11 backend start with
// "GdkX11".
bool x_display() {
  GdkDisplay* display = gdk_display_get_default();
  return display && g_str_has_prefix(G_OBJECT_TYPE_NAME(display), "GdkX11");
}

// The counter keeps tokens unique within the process: "tasklark1", then "tasklark2", and so on.
std::string next_token() { return "tasklark" + std::to_string(++portal().tokens); }

// Where the portal will announce the answer of a request made with `token`.
std::string request_path(const std::string& token) {
  // A unique bus name such as ":1.42" loses its colon and has dots turned into underscores, giving
  // "1_42". The result is "/org/freedesktop/portal/desktop/request/1_42/tasklark3".
  std::string sender = g_dbus_connection_get_unique_name(portal().bus);
  sender.erase(0, 1);
  for (char& c : sender)
    if (c == '.') c = '_';
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

using Answer = std::function<void(guint32 code, GVariant* results)>;

// `done` makes `answer` run once, whichever arrives first: the Response signal or the failed
// method call.
struct RequestCall {
  Answer answer;
  guint subscription = 0;
  bool done = false;
};
using SharedCall = std::shared_ptr<RequestCall>;

// Unsubscribing drops the signal's heap copy of the call through its destroy notify. The method
// reply's callback frees its own copy.
void finish(const SharedCall& call, guint32 code, GVariant* results) {
  if (call->done) return;
  call->done = true;
  g_dbus_connection_signal_unsubscribe(portal().bus, call->subscription);
  call->answer(code, results);
}

// A portal method that answers through a Request object's Response signal. The subscription comes
// first, so an answer cannot slip by before it; the signal and the method's reply each hold the
// call.
void request(const char* method, GVariant* parameters, const std::string& token, Answer answer) {
  auto call = std::make_shared<RequestCall>();
  call->answer = std::move(answer);
  call->subscription = g_dbus_connection_signal_subscribe(
      portal().bus, kPortal, "org.freedesktop.portal.Request", "Response",
      request_path(token).c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* params,
          gpointer data) {
        // g_variant_get overwrites both values. Any code other than 0 counts as a failure to the
        // answers in bind.
        guint32 code = 2;
        GVariant* results = nullptr;
        g_variant_get(params, "(u@a{sv})", &code, &results);
        finish(*static_cast<SharedCall*>(data), code, results);
        g_variant_unref(results);
      },
      new SharedCall(call), +[](gpointer data) { delete static_cast<SharedCall*>(data); });
  // A successful reply only means the Request object exists, and the real answer comes through
  // Response. A failed call finishes with a nonzero code so that the answer still runs once, as a
  // failure.
  g_dbus_connection_call(
      portal().bus, kPortal, kPortalPath, kShortcuts, method, parameters, G_VARIANT_TYPE("(o)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      +[](GObject* bus, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<SharedCall> call(static_cast<SharedCall*>(data));
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
        if (reply) {
          g_variant_unref(reply);
          return;
        }
        finish(*call, 2, nullptr);
      },
      new SharedCall(call));
}

// The call is made without a callback: nothing waits for the portal to confirm the close.
void close_session(const std::string& session) {
  g_dbus_connection_call(portal().bus, kPortal, session.c_str(), "org.freedesktop.portal.Session",
                         "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr,
                         nullptr);
}

// The desktop's description of what it bound for `id`, or none when it bound nothing.
std::optional<std::string> trigger_of(GVariant* results, const std::string& id) {
  // Scans the "shortcuts" array of the results. An entry matching `id` counts only if it carries a
  // non-empty trigger_description.
  GVariant* shortcuts = results ? g_variant_lookup_value(results, "shortcuts", nullptr) : nullptr;
  if (!shortcuts) return std::nullopt;
  std::optional<std::string> found;
  GVariantIter iter;
  g_variant_iter_init(&iter, shortcuts);
  const char* name = nullptr;
  GVariant* info = nullptr;
  while (g_variant_iter_next(&iter, "(&s@a{sv})", &name, &info)) {
    const char* text = nullptr;
    if (id == name && g_variant_lookup(info, "trigger_description", "&s", &text) && text && *text)
      found = text;
    g_variant_unref(info);
  }
  g_variant_unref(shortcuts);
  return found;
}

// Serves both subscribed signals, and `pressed` is true only for Activated. Signals from sessions
// not in by_session are ignored, as are signals for other ids or those arriving before an app is
// known; this covers sessions already closed by portal_unbind.
void on_activation(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                   GVariant* params, gpointer) {
  const char* session = nullptr;
  const char* id = nullptr;
  g_variant_get_child(params, 0, "&o", &session);
  g_variant_get_child(params, 1, "&s", &id);
  const auto found = portal().by_session.find(session);
  if (found == portal().by_session.end() || found->second.shortcut != id || !portal().app) return;
  portal().app->shortcut_event(found->second.label, found->second.shortcut,
                               g_str_equal(signal, "Activated"));
}

// The steps run in order: parse the accelerator, refuse a shortcut some session already holds, run
// CreateSession, then BindShortcuts in the new session, and record it. Every failure reaches
// `reply` as an Error.
void bind(Pending pending) {
  auto accelerator = parse_accelerator(pending.shortcut);
  if (!accelerator) return pending.reply(accelerator.take_error());
  for (const auto& [session, bound] : portal().by_session)
    if (bound.shortcut == pending.shortcut)
      return pending.reply(Error{pending.shortcut + " is already registered"});
  // For a first bind, the tokens are "tasklark1" for the CreateSession request, "tasklark2" for
  // the session handle, and later "tasklark3" for the BindShortcuts request.
  const std::string create_token = next_token();
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token",
                        g_variant_new_string(create_token.c_str()));
  g_variant_builder_add(&options, "{sv}", "session_handle_token",
                        g_variant_new_string(next_token().c_str()));
  // Sent as preferred_trigger only. The desktop may bind something else, which is why the reply
  // carries the desktop's own description.
  const std::string trigger = portal_trigger(*accelerator);
  request(
      "CreateSession", g_variant_new("(a{sv})", &options), create_token,
      [pending, trigger](guint32 code, GVariant* results) {
        const char* session = nullptr;
        if (code != 0 || !results || !g_variant_lookup(results, "session_handle", "&s", &session))
          return pending.reply(Error{"the desktop did not open a shortcut session"});
        const std::string handle = session;
        const std::string bind_token = next_token();
        GVariantBuilder info;
        g_variant_builder_init(&info, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&info, "{sv}", "description",
                              g_variant_new_string("Quick add a todo"));
        g_variant_builder_add(&info, "{sv}", "preferred_trigger",
                              g_variant_new_string(trigger.c_str()));
        GVariantBuilder list;
        g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
        g_variant_builder_add(&list, "(s@a{sv})", pending.shortcut.c_str(),
                              g_variant_builder_end(&info));
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "handle_token",
                              g_variant_new_string(bind_token.c_str()));
        // The empty string is the parent window's identifier: no parent is given.
        request("BindShortcuts",
                g_variant_new("(oa(sa{sv})sa{sv})", handle.c_str(), &list, "", &options),
                bind_token, [pending, handle](guint32 code, GVariant* results) {
                  const auto bound =
                      code == 0 ? trigger_of(results, pending.shortcut) : std::nullopt;
                  // A session that bound nothing is closed rather than kept.
                  if (!bound) {
                    close_session(handle);
                    return pending.reply(Error{"the desktop did not bind " + pending.shortcut});
                  }
                  // The session is recorded only after the desktop confirms, so on_activation
                  // routes only bound shortcuts.
                  portal().by_session[handle] = Bound{pending.label, pending.shortcut};
                  pending.reply(nlohmann::json{{"trigger", *bound}});
                });
      });
}

// Runs once, when the ask finishes. If a portal is offered, it subscribes once for all sessions to
// the portal's Activated and Deactivated signals, then sends every queued bind either to bind or
// to its `unavailable`.
void asked(bool offered) {
  PortalState& p = portal();
  p.known = offered ? PortalState::Known::Yes : PortalState::Known::No;
  if (offered) {
    for (const char* signal : {"Activated", "Deactivated"})
      g_dbus_connection_signal_subscribe(p.bus, kPortal, kShortcuts, signal, kPortalPath, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, on_activation, nullptr, nullptr);
  }
  // The queue is taken out before it is worked through, and clear leaves p.waiting empty after the
  // move.
  auto waiting = std::move(p.waiting);
  p.waiting.clear();
  for (Pending& pending : waiting) offered ? bind(std::move(pending)) : pending.unavailable();
}

// Whether the session's portal binds global shortcuts: its GlobalShortcuts interface has a version.
// Where an X display can grab the key, only a portal that already runs is asked: starting one may
// take a minute where nothing stands behind it, with the shortcut dead meanwhile.
void ask_portal() {
  PortalState& p = portal();
  p.known = PortalState::Known::Asking;
  p.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // With no session bus, the answer is "no portal" at once, before ask_portal returns.
  if (!p.bus) return asked(false);
  // On X11 the flag keeps the bus from starting a portal that is not running, so the X key grab
  // can take over quickly.
  g_dbus_connection_call(
      p.bus, kPortal, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kShortcuts, "version"), G_VARIANT_TYPE("(v)"),
      x_display() ? G_DBUS_CALL_FLAGS_NO_AUTO_START : G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      +[](GObject* bus, GAsyncResult* result, gpointer) {
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
        if (reply) g_variant_unref(reply);
        asked(reply != nullptr);
      },
      nullptr);
}

}  // namespace

// Dispatches on what is known about the portal. Queued binds wait for asked, and only an Unknown
// state starts the ask. `app` is replaced by the app of the latest call.
void portal_bind(App& app, const std::string& label, const std::string& shortcut,
                 detail::Reply reply, std::function<void()> unavailable) {
  PortalState& p = portal();
  p.app = &app;
  Pending pending{label, shortcut, std::move(reply), std::move(unavailable)};
  switch (p.known) {
    case PortalState::Known::No:
      return pending.unavailable();
    case PortalState::Known::Yes:
      return bind(std::move(pending));
    case PortalState::Known::Unknown:
      p.waiting.push_back(std::move(pending));
      return ask_portal();
    case PortalState::Known::Asking:
      p.waiting.push_back(std::move(pending));
      return;
  }
}

// Returns true when any portal session holds `shortcut`, but closes and forgets the session only
// when it belongs to `label`. False means the portal holds no such shortcut.
bool portal_unbind(const std::string& label, const std::string& shortcut) {
  PortalState& p = portal();
  for (auto it = p.by_session.begin(); it != p.by_session.end(); ++it) {
    if (it->second.shortcut != shortcut) continue;
    // Another page's shortcut is not this page's to drop.
    if (it->second.label != label) return true;
    close_session(it->first);
    p.by_session.erase(it);
    return true;
  }
  return false;
}

}  // namespace tasklark::shell::gtk
