// The GTK backend: loop, web context, the program's scheme, monitors and the page's facilities.

#include <glib-unix.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "gtk.backend.hpp"
#include "internal.hpp"
#include "tasklark/shell/assets.hpp"
#include "tasklark/shell/bridge.hpp"
#include "tasklark/shell/desktop_entry.hpp"
#include "tasklark/shell/files.hpp"

namespace tasklark::shell::gtk {

namespace {

// Serves the program's scheme from the bundled assets. An unknown URI or asset finishes with a
// not-found error.
void serve(WebKitURISchemeRequest* request, gpointer self) {
  auto* backend = static_cast<GtkBackend*>(self);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const auto path = uri ? asset_path(uri) : std::nullopt;
  const Asset* asset = path ? find_asset(backend->app()->context().assets, *path) : nullptr;
  if (!asset) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", uri);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // No destroy function is given to the stream because the cache in unpacked keeps the bytes
  // alive.
  const std::string& body = backend->unpacked(*asset);
  // The unpacked bytes live as long as the backend.
  GInputStream* stream = g_memory_input_stream_new_from_data(body.data(), body.size(), nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, body.size());
  webkit_uri_scheme_response_set_content_type(response, std::string(content_type(*path)).c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  // The Content-Security-Policy header is sent only when a policy is configured.
  if (const std::string& policy = backend->app()->context().content_policy; !policy.empty()) {
    // The response owns the headers.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
  }
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// Runs a posted task once; returning G_SOURCE_REMOVE makes GLib call drop_posted, which deletes
// the heap copy.
gboolean run_posted(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void drop_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

gboolean end_on_signal(gpointer self) {
  static_cast<GtkBackend*>(self)->app()->exit(0);
  return G_SOURCE_REMOVE;
}

// Said where the user started the program: on the terminal, and in a dialog where a display is.
void tell_refusal(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  // Without a display, the message goes only to stderr.
  if (!gtk_init_check(nullptr, nullptr)) return;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                             GTK_BUTTONS_CLOSE, "tasklark is already running");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "tasklark is already running");
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

std::string config_home() {
  // Only an absolute XDG_CONFIG_HOME is used; an unset, empty or relative one falls back to
  // ~/.config.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') return config;
  return detail::home_folder() + "/.config";
}

}  // namespace

// Doubles each underscore, since GTK labels read a single one as a mnemonic mark: "a_b" becomes
// "a__b".
std::string escape_mnemonic(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '_') out += '_';
    out += c;
  }
  return out;
}

GtkBackend::GtkBackend() : main_(std::this_thread::get_id()) {}

Result<void> GtkBackend::init_web_context() {
  // Web data and cache live under the data home, in identifier/webview and its cache subfolder.
  const std::string base = detail::data_home() + "/" + app_->context().identifier + "/webview";
  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", base.c_str(), "base-cache-directory",
                                      (base + "/cache").c_str(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(web_context_, std::string(kAppScheme).c_str(), serve, this,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, "tasklark");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "tasklark");
  // The first certificate that fails stops setup and is returned.
  for (const std::string& file : app_->context().web_trusted_certificates)
    if (auto trusted = trust_certificate(file); !trusted) return trusted;
  return {};
}

// The web engine takes no extra authority, only exact certificates, each for a host: a test
// server's certificate is accepted for every name and address it carries.
Result<void> GtkBackend::trust_certificate(const std::string& file) {
  GError* error = nullptr;
  GTlsCertificate* certificate = g_tls_certificate_new_from_file(file.c_str(), &error);
  if (!certificate) {
    Error failed{"cannot read the trusted certificate " + file + ": " + error->message};
    g_error_free(error);
    return failed;
  }
  // Collects every DNS name (held as bytes, not NUL-terminated) and every IP address the
  // certificate carries.
  std::vector<std::string> hosts;
  if (GPtrArray* names = g_tls_certificate_get_dns_names(certificate)) {
    for (guint i = 0; i < names->len; ++i) {
      gsize size = 0;
      const auto* bytes = static_cast<const char*>(
          g_bytes_get_data(static_cast<GBytes*>(g_ptr_array_index(names, i)), &size));
      hosts.emplace_back(bytes, size);
    }
    g_ptr_array_unref(names);
  }
  if (GPtrArray* addresses = g_tls_certificate_get_ip_addresses(certificate)) {
    for (guint i = 0; i < addresses->len; ++i) {
      char* text = g_inet_address_to_string(G_INET_ADDRESS(g_ptr_array_index(addresses, i)));
      hosts.emplace_back(text);
      g_free(text);
    }
    g_ptr_array_unref(addresses);
  }
  for (const std::string& host : hosts)
    webkit_web_context_allow_tls_certificate_for_host(web_context_, certificate, host.c_str());
  g_object_unref(certificate);
  // A certificate naming no host was trusted for nothing, so it is reported as an error.
  if (hosts.empty()) return Error{"the trusted certificate " + file + " names no host"};
  return {};
}

// Decompresses each asset once and caches it by path. A failed unpack caches an empty string, so
// later requests get an empty body instead of retrying.
const std::string& GtkBackend::unpacked(const Asset& asset) {
  auto it = unpacked_.find(asset.path);
  if (it == unpacked_.end()) {
    auto body = unpack_brotli(asset.brotli);
    it = unpacked_.emplace(asset.path, body ? std::move(*body) : std::string()).first;
  }
  return it->second;
}

Result<int> GtkBackend::run_impl(App& app) {
  app_ = &app;
  main_ = std::this_thread::get_id();
  // The windows' WM_CLASS (and app id) is the product's name whatever the file is called, so the
  // desktop entry's StartupWMClass finds them.
  g_set_prgname(app.context().product_name.c_str());
  gdk_set_allowed_backends("x11,wayland");
  // The instance check runs before GTK opens the display, so a launch that hands over or is
  // refused ends early: 0 when handed over, 1 when refused.
  if (app.single_instance()) {
    switch (instance_.claim(app)) {
      case Instance::Claim::HandedOver:
        return 0;
      case Instance::Claim::Refused:
        tell_refusal(instance_.refusal());
        return 1;
      case Instance::Claim::Running:
        break;
    }
  }
  if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open the display"};
  gdk_set_program_class(app.context().product_name.c_str());
  // A kill, Ctrl+C or the end of the session ends the program as "Exit" does, icons removed. The
  // source goes with its first signal, so a second one ends the program at once.
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, end_on_signal, this);
  // The web context and its scheme must exist before ready creates any window.
  if (auto context = init_web_context(); !context) return context.take_error();
  std::optional<Error> failed;
  // ready runs inside the loop; if it fails, the loop quits and its error is returned.
  post_impl([&] {
    if (auto ready = app.ready(); !ready) {
      failed = ready.take_error();
      gtk_main_quit();
    }
  });
  gtk_main();
  if (failed) return *failed;
  // The windows are gone; end here so no worker outlives what it uses.
  std::fflush(nullptr);
  // _Exit skips destructors and atexit handlers and does not flush stdio, hence the flush just
  // before. With no exit request, the status is 0.
  std::_Exit(exit_status_.value_or(0));
}

// Stores the status that run_impl ends with, then leaves gtk_main.
void GtkBackend::exit_impl(int status) {
  exit_status_ = status;
  gtk_main_quit();
}

// The task is moved to the heap and owned by the idle source, at default priority, until it runs
// once.
void GtkBackend::post_impl(std::function<void()> task) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(task)),
                  drop_posted);
}

bool GtkBackend::on_main_thread_impl() const { return std::this_thread::get_id() == main_; }

// Skips expired pointers, dead windows and windows whose view is not built yet; null when there is
// none.
WebKitWebView* GtkBackend::first_view() const {
  for (const auto& weak : views_)
    if (auto view = weak.lock(); view && view->alive() && view->view()) return view->view();
  return nullptr;
}

Result<std::shared_ptr<detail::WindowCore>> GtkBackend::create_window_impl(
    App& app, const WindowSettings& settings) {
  auto core = std::make_shared<GtkWindowCore>(*this, app, settings);
  // One web process for all windows: each view is related to the first.
  core->build(first_view());
  views_.push_back(core);
  return std::shared_ptr<detail::WindowCore>(core);
}

// GDK gives the geometry in logical units; it is multiplied into physical pixels. Example: x=1920,
// 1920x1080 at scale 2 gives x=3840 and 3840x2160. max keeps a reported scale of 0 from zeroing
// everything.
Monitor GtkBackend::monitor_of(GdkMonitor* monitor) const {
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  Monitor m;
  if (const char* model = gdk_monitor_get_model(monitor)) m.name = model;
  m.position = {area.x * scale, area.y * scale};
  m.size = {static_cast<std::uint32_t>(area.width * scale),
            static_cast<std::uint32_t>(area.height * scale)};
  m.scale_factor = scale;
  return m;
}

Result<std::vector<Monitor>> GtkBackend::monitors_impl() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return Error{"no display"};
  std::vector<Monitor> all;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
    all.push_back(monitor_of(gdk_display_get_monitor(display, i)));
  return all;
}

// Wayland gives a client no say over where its windows go or whether they stay above others; an
// X display (XWayland under a Wayland desktop) does.
bool GtkBackend::places_windows_impl() const {
  GdkDisplay* display = gdk_display_get_default();
  return display && g_str_has_prefix(G_OBJECT_TYPE_NAME(display), "GdkX11");
}

Result<std::optional<Monitor>> GtkBackend::primary_monitor_impl() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return Error{"no display"};
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  // X servers without a marked primary output: the first monitor serves.
  if (!primary && gdk_display_get_n_monitors(display) > 0)
    primary = gdk_display_get_monitor(display, 0);
  // No monitors at all gives an empty answer, not an error.
  if (!primary) return std::optional<Monitor>();
  return std::optional(monitor_of(primary));
}

Result<std::shared_ptr<detail::TrayCore>> GtkBackend::create_tray_impl(App& app,
                                                                       TrayIconSettings settings) {
  return make_tray(app, std::move(settings));
}

void GtkBackend::save_dialog_impl(detail::WindowCore& window, detail::SaveDialogOptions options,
                                  detail::Reply reply) {
  auto& core = static_cast<GtkWindowCore&>(window);
  // The dialog is attached to the window's widget, so it opens over that window.
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      options.title ? options.title->c_str() : nullptr, GTK_WINDOW(core.widget()),
      GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
  if (options.default_path) {
    const std::string& path = *options.default_path;
    if (path.find('/') == std::string::npos) {
      // A bare name goes in the user's documents folder, not wherever the program was started.
      const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
      gtk_file_chooser_set_current_folder(files, documents ? documents : g_get_home_dir());
      gtk_file_chooser_set_current_name(files, path.c_str());
    } else {
      gtk_file_chooser_set_filename(files, path.c_str());
    }
  }
  for (const auto& f : options.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& extension : f.extensions)
      gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
    gtk_file_chooser_add_filter(files, filter);
  }
  // The reply moves to the heap and the response handler takes ownership of it. The handler runs
  // once, frees the dialog, and answers null on cancel or when no file name is available.
  auto* pending = new detail::Reply(std::move(reply));
  g_signal_connect(chooser, "response",
                   G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer data) {
                     std::unique_ptr<detail::Reply> answer(static_cast<detail::Reply*>(data));
                     nlohmann::json picked = nullptr;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
                       if (name) picked = std::string(name);
                       g_free(name);
                     }
                     g_object_unref(dialog);
                     (*answer)(picked);
                   }),
                   pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

Result<void> GtkBackend::write_text_file_impl(const std::string& path,
                                              const std::string& contents) {
  // Saves go through the folder walk of write_judged_file, so a link in the path is refused.
  return write_judged_file(path, contents);
}

void GtkBackend::register_shortcut_impl(const std::string& label, const std::string& shortcut,
                                        detail::Reply reply) {
  bind_shortcut(*app_, label, shortcut, std::move(reply));
}
Result<void> GtkBackend::unregister_shortcut_impl(const std::string& label,
                                                  const std::string& shortcut) {
  return unbind_shortcut(label, shortcut);
}

Result<void> GtkBackend::show_message_impl(const std::string& title, const std::string& text) {
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT,
                                             GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_window_present(GTK_WINDOW(dialog));
  return {};
}

// Start with the system: an XDG autostart entry.
namespace {
std::string autostart_file(const App& app) {
  return config_home() + "/autostart/" + app.context().identifier + ".desktop";
}
}  // namespace

Result<void> GtkBackend::autostart_enable_impl() {
  char exe[4096];
  // readlink does not end the text with NUL, so the length it returns makes the string.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return Error{"cannot find the program's path"};
  std::vector<std::string> argv{std::string(exe, static_cast<std::size_t>(n))};
  // Arguments from every Autostart facility are appended in order after the program path.
  for (const Facility& f : app_->facilities())
    if (const auto* autostart = std::get_if<facility::Autostart>(&f))
      argv.insert(argv.end(), autostart->args.begin(), autostart->args.end());
  const std::string folder = config_home() + "/autostart";
  // The folder is created owner-only if missing; a failure here shows up as a failed write below.
  g_mkdir_with_parents(folder.c_str(), 0700);
  const auto& context = app_->context();
  return write_file_atomically(autostart_file(*app_),
                               autostart_entry(context.product_name, context.identifier, argv));
}

Result<void> GtkBackend::autostart_disable_impl() {
  const std::string file = autostart_file(*app_);
  // A missing file already means disabled, so ENOENT is not an error.
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) return Error{file + ": " + g_strerror(errno)};
  return {};
}

// A missing or unreadable entry means disabled, as does Hidden=true or
// X-GNOME-Autostart-enabled=false. A missing enabled key sets an error that is freed and ignored,
// so the entry stays enabled.
Result<bool> GtkBackend::autostart_is_enabled_impl() {
  GKeyFile* keys = g_key_file_new();
  const bool loaded =
      g_key_file_load_from_file(keys, autostart_file(*app_).c_str(), G_KEY_FILE_NONE, nullptr);
  bool enabled = loaded;
  if (loaded) {
    if (g_key_file_get_boolean(keys, "Desktop Entry", "Hidden", nullptr)) enabled = false;
    GError* error = nullptr;
    const gboolean on =
        g_key_file_get_boolean(keys, "Desktop Entry", "X-GNOME-Autostart-enabled", &error);
    if (!error && !on) enabled = false;
    if (error) g_error_free(error);
  }
  g_key_file_free(keys);
  return enabled;
}

}  // namespace tasklark::shell::gtk

namespace tasklark::shell::detail {
// Builds the GTK backend for the shell.
std::unique_ptr<Backend> make_backend() { return std::make_unique<gtk::GtkBackend>(); }
}  // namespace tasklark::shell::detail
