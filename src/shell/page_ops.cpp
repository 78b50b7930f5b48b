// A page's calls: the permission check, then one operation each.

#include <cmath>
#include <limits>
#include <map>

#include "internal.hpp"
#include "tasklark/shell/app.hpp"
#include "tasklark/shell/bridge.hpp"
#include "tasklark/shell/detail/backend.hpp"

namespace tasklark::shell {

using nlohmann::json;

namespace {

// Each position or size becomes an object whose keys match the struct's members; a monitor without
// a name gets a JSON null name rather than an empty string.
json to_json(const PhysicalPosition& p) { return {{"x", p.x}, {"y", p.y}}; }
json to_json(const PhysicalSize& s) { return {{"width", s.width}, {"height", s.height}}; }
json to_json(const Monitor& m) {
  return {{"name", m.name ? json(*m.name) : json(nullptr)},
          {"position", to_json(m.position)},
          {"size", to_json(m.size)},
          {"scaleFactor", m.scale_factor}};
}
// An absent monitor answers null, not an error, so a window outside every monitor still gets a
// successful reply.
json to_json(const std::optional<Monitor>& m) { return m ? to_json(*m) : json(nullptr); }

// Converts an operation's Result into what the page receives. Errors pass through unchanged, void
// becomes null, a monitor list becomes an array of monitor objects, and bools and numbers become
// JSON scalars. Any other type goes through the to_json overloads above, so a new result type
// needs its own overload or this will not compile.
template <class T>
Result<json> answer(const Result<T>& result) {
  if (!result) return result.take_error();
  if constexpr (std::is_same_v<T, void>) {
    return json(nullptr);
  } else if constexpr (std::is_same_v<T, std::vector<Monitor>>) {
    json all = json::array();
    for (const Monitor& m : *result) all.push_back(to_json(m));
    return all;
  } else if constexpr (std::is_arithmetic_v<T>) {
    return json(*result);
  } else {
    return to_json(*result);
  }
}

// A key that is absent or not a string gives the same error. An empty string is accepted.
Result<std::string> text_arg(const json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string())
    return Error{std::string("missing text argument ") + key};
  return it->get<std::string>();
}

// Rejects NaN and infinities as well as non-numbers, so the rounding and range checks later only
// see finite values. JSON integers are read as double too.
Result<double> number_arg(const json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_number() || !std::isfinite(it->get<double>()))
    return Error{std::string("missing number argument ") + key};
  return it->get<double>();
}

// Only true JSON booleans count: 0, 1 or "true" give the error.
Result<bool> flag_arg(const json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_boolean()) return Error{std::string("missing flag ") + key};
  return it->get<bool>();
}

}  // namespace

// Runs the page's operations; a friend of App for the saved-path list.
class PageBridge {
 public:
  using Done = std::function<void(Result<json>)>;

  // Each branch either calls done itself or hands it to the backend, which answers later. This
  // happens for popup menus, clipboard reads, save dialogs and shortcut registration. source is
  // the caller's label and is used as the event sender and the shortcut owner.
  static void call(App& app, const std::shared_ptr<detail::WindowCore>& caller,
                   const std::string& op, const json& args, Done done) {
    const std::string& source = caller->label();
    // Looks up the window named by args.label on each use. A missing label, or a label with no
    // window, gives an error; it never falls back to the caller's own window.
    auto target = [&]() -> Result<Window> {
      auto label = text_arg(args, "label");
      if (!label) return label.take_error();
      if (auto window = app.get_window(*label)) return *window;
      return Error{"window not found"};
    };
    // body runs only when the target exists. Its Result<json> goes straight to done.
    auto on_window = [&](auto&& body) {
      auto window = target();
      if (!window) return done(window.take_error());
      done(body(*window));
    };

    if (op == "event:emit" || op == "event:emit_to") {
      auto name = text_arg(args, "event");
      if (!name) return done(name.take_error());
      if (name->empty() || name->rfind("shell://", 0) == 0)
        return done(Error{"event name " + *name + " is reserved or empty"});
      std::optional<std::string> to;
      if (op == "event:emit_to") {
        auto label = text_arg(args, "target");
        if (!label) return done(label.take_error());
        to = *label;
      }
      app.deliver(to, *name, args.value("payload", json(nullptr)), source);
      return done(json(nullptr));
    }
    // On success this answers null, not the new window's label.
    if (op == "window:create") {
      auto settings = window_settings_from_json(args.value("options", json(nullptr)));
      if (!settings) return done(settings.take_error());
      auto created = app.create_window(std::move(*settings));
      if (!created) return done(created.take_error());
      return done(json(nullptr));
    }
    // Only labels are returned, in the order app.windows() yields them.
    if (op == "window:get_all") {
      json labels = json::array();
      for (const Window& window : app.windows()) labels.push_back(window.label());
      return done(labels);
    }
    if (op == "window:primary_monitor") return done(answer(app.primary_monitor()));
    if (op == "window:available_monitors") return done(answer(app.available_monitors()));

    using WindowOp = std::function<Result<json>(const Window&)>;
    // The table is built once, on the first call. It holds the operations that need nothing but a
    // label, and it is consulted only after the operations above.
    static const std::map<std::string, WindowOp> window_ops = {
        {"window:is_visible", [](const Window& w) { return answer(w.is_visible()); }},
        {"window:is_focused", [](const Window& w) { return answer(w.is_focused()); }},
        {"window:show", [](const Window& w) { return answer(w.show()); }},
        {"window:hide", [](const Window& w) { return answer(w.hide()); }},
        {"window:set_focus", [](const Window& w) { return answer(w.set_focus()); }},
        {"window:center", [](const Window& w) { return answer(w.center()); }},
        {"window:inner_position", [](const Window& w) { return answer(w.inner_position()); }},
        {"window:outer_position", [](const Window& w) { return answer(w.outer_position()); }},
        {"window:inner_size", [](const Window& w) { return answer(w.inner_size()); }},
        {"window:outer_size", [](const Window& w) { return answer(w.outer_size()); }},
        {"window:scale_factor", [](const Window& w) { return answer(w.scale_factor()); }},
        {"window:start_dragging", [](const Window& w) { return answer(w.start_dragging()); }},
        {"window:current_monitor", [](const Window& w) { return answer(w.current_monitor()); }},
    };
    if (auto it = window_ops.find(op); it != window_ops.end()) return on_window(it->second);

    // The flag is validated before the target is looked up, so a bad value is reported even when
    // the label is wrong too.
    if (op == "window:set_always_on_top") {
      auto value = flag_arg(args, "value");
      if (!value) return done(value.take_error());
      return on_window([&](const Window& w) { return answer(w.set_always_on_top(*value)); });
    }
    // Both numbers are checked before the unit, so a missing number is reported first. The unit
    // has no default: leaving it out is refused.
    if (op == "window:set_position" || op == "window:set_size") {
      const bool position = op == "window:set_position";
      auto a = number_arg(args, position ? "x" : "width");
      auto b = number_arg(args, position ? "y" : "height");
      if (!a) return done(a.take_error());
      if (!b) return done(b.take_error());
      const std::string unit = args.value("unit", "");
      if (unit != "logical" && unit != "physical")
        return done(Error{"unit must be logical or physical"});
      return on_window([&](const Window& w) -> Result<json> {
        if (unit == "logical")
          return position ? answer(w.set_position(LogicalPosition{*a, *b}))
                          : answer(w.set_size(LogicalSize{*a, *b}));
        // Only physical values are bounded, to ±1e9, before lround and the narrowing casts.
        // Logical values reach the window as given.
        if (std::abs(*a) > 1e9 || std::abs(*b) > 1e9) return Error{"out of range"};
        if (position)
          return answer(
              w.set_position(PhysicalPosition{static_cast<std::int32_t>(std::lround(*a)),
                                              static_cast<std::int32_t>(std::lround(*b))}));
        // The check runs before rounding. A physical width of 0.6 is refused even though it would
        // round to 1, while 1.4 becomes 1.
        if (*a < 1 || *b < 1) return Error{"a window size must be positive"};
        return answer(w.set_size(PhysicalSize{static_cast<std::uint32_t>(std::lround(*a)),
                                              static_cast<std::uint32_t>(std::lround(*b))}));
      });
    }

    detail::Backend& backend = app.backend();
    // Items and anchor are parsed first. After that, done moves to the backend, which answers once
    // the menu is done with.
    if (op == "menu:popup") {
      auto items = popup_items_from_json(args.value("items", json(nullptr)));
      if (!items) return done(items.take_error());
      auto anchor = popup_anchor_from_json(args.value("at", json(nullptr)));
      if (!anchor) return done(anchor.take_error());
      return backend.popup_menu_impl(*caller, std::move(*items), *anchor, std::move(done));
    }
    // The backend answers the read later through done.
    if (op == "clipboard:read_text") return backend.clipboard_read_impl(std::move(done));
    if (op == "clipboard:write_text") {
      auto text = text_arg(args, "text");
      if (!text) return done(text.take_error());
      return done(answer(backend.clipboard_write_impl(*text)));
    }
    // A string result is recorded in picked_paths_ under states_mutex_ before done sees it. A
    // cancel or any other non-string records nothing. The callback holds app by reference, so the
    // App must outlive the dialog.
    if (op == "dialog:save") {
      auto options = save_options_from_json(args);
      if (!options) return done(options.take_error());
      return backend.save_dialog_impl(*caller, std::move(*options),
                                      [&app, done = std::move(done)](Result<json> picked) {
                                        // The user's pick may be written during this run, wherever
                                        // it lies.
                                        if (picked && picked->is_string()) {
                                          std::lock_guard guard(app.states_mutex_);
                                          app.picked_paths_.push_back(picked->get<std::string>());
                                        }
                                        done(std::move(picked));
                                      });
    }
    // The saved-path list is copied under the lock and resolved outside it. resolve_write_path
    // weighs the allowed scope, the home folder and the user's picks; an empty result means the
    // path is refused.
    if (op == "fs:write_text_file") {
      auto path = text_arg(args, "path");
      auto contents = text_arg(args, "contents");
      if (!path) return done(path.take_error());
      if (!contents) return done(contents.take_error());
      std::vector<std::string> picked;
      {
        std::lock_guard guard(app.states_mutex_);
        picked = app.picked_paths_;
      }
      const auto target =
          resolve_write_path(app.context().fs_scope, detail::home_folder(), picked, *path);
      if (!target) return done(Error{"path " + *path + " is outside the allowed paths"});
      return done(answer(backend.write_text_file_impl(*target, *contents)));
    }
    // Shortcuts are registered under the calling window's label. Registration answers later
    // through the backend; unregistering answers at once.
    if (op == "global_shortcut:register" || op == "global_shortcut:unregister") {
      auto shortcut = text_arg(args, "shortcut");
      if (!shortcut) return done(shortcut.take_error());
      if (op == "global_shortcut:register")
        return backend.register_shortcut_impl(source, *shortcut, std::move(done));
      return done(answer(backend.unregister_shortcut_impl(source, *shortcut)));
    }
    if (op == "autostart:enable") return done(answer(backend.autostart_enable_impl()));
    if (op == "autostart:disable") return done(answer(backend.autostart_disable_impl()));
    if (op == "autostart:is_enabled") return done(answer(backend.autostart_is_enabled_impl()));
    // The code defaults to 0 and must be a whole number within int range: 3.5 and 2147483648 are
    // both refused. done is called before the exit is handed to run_on_main, so the page gets its
    // answer first.
    if (op == "process:exit") {
      auto code = args.contains("code") ? number_arg(args, "code") : Result<double>(0.0);
      if (!code) return done(code.take_error());
      if (*code != std::trunc(*code) || *code < std::numeric_limits<int>::min() ||
          *code > std::numeric_limits<int>::max())
        return done(Error{"code must be a whole number from -2147483648 to 2147483647"});
      done(json(nullptr));
      const int status = static_cast<int>(*code);
      app.run_on_main([&app, status] { app.exit(status); });
      return;
    }
    done(Error{"operation " + op + " is not available yet"});
  }
};

// Parses one call from a page. "command" goes to the host's command handler; every other operation
// goes through the permission check and then PageBridge::call. Every reply, including parse
// errors, goes through done.
void App::page_message(const std::shared_ptr<detail::WindowCore>& caller, std::string_view origin,
                       std::string_view request, std::function<void(std::string)> reply) {
  // Answers reach the page on the main thread, once.
  auto once = std::make_shared<std::function<void(std::string)>>(std::move(reply));
  // The result is turned into text where it arises. It is sent directly on the main thread and
  // posted there from any other thread.
  auto done = [this, once](Result<json> result) {
    std::string text = reply_text(result);
    auto send = [once, text = std::move(text)] {
      if (*once) std::exchange(*once, nullptr)(text);
    };
    if (on_main_thread())
      send();
    else
      run_on_main(send);
  };

  // Copying and writing out a JSON value recurse once per level, so a call nested deeper than any
  // the page makes is refused while it is read, before it is built.
  constexpr int kMaxDepth = 256;
  // Once too_deep is set, the callback returns false for every later element, so nothing deeper is
  // kept. The last argument disables exceptions, and bad syntax gives a discarded value instead.
  // For example, an element at depth 257 sets the flag.
  bool too_deep = false;
  json message = json::parse(
      request,
      [&too_deep](int depth, json::parse_event_t, json&) {
        too_deep = too_deep || depth > kMaxDepth;
        return !too_deep;
      },
      false);
  if (too_deep)
    return done(
        Error{"malformed call: nested deeper than " + std::to_string(kMaxDepth) + " levels"});
  if (message.is_discarded() || !message.is_object() || !message.contains("op") ||
      !message["op"].is_string())
    return done(Error{"malformed call"});
  const std::string op = message["op"].get<std::string>();
  // Missing args default to an empty object. An explicit "args": null is not an object and is
  // refused here, unlike a command's inner args below.
  json args = message.value("args", json::object());
  if (!args.is_object()) return done(Error{"the arguments of " + op + " must be an object"});
  const std::string& label = caller->label();

  // Commands are open only to pages from kAppOrigin; the permission list is not consulted for
  // them.
  if (op == "command") {
    if (origin != kAppOrigin) return done(Error{refusal_text(op, label)});
    auto name = text_arg(args, "name");
    if (!name) return done(name.take_error());
    // A null or missing inner args becomes an empty object. Other non-object values reach the
    // handler as they are.
    json command_args = args.value("args", json::object());
    if (command_args.is_null()) command_args = json::object();
    // The ResolverState's destructor answers kNoAnswer if the last reference goes away without an
    // answer. So a handler that returns true but never resolves still produces a reply.
    Resolver resolver(std::make_shared<detail::ResolverState>(done));
    bool handled = false;
    if (command_) {
      // A thrown std::exception becomes a rejection carrying its message.
      try {
        handled = command_(*this, Window(caller), *name, std::move(command_args), resolver);
      } catch (const std::exception& e) {
        resolver.reject(e.what());
        return;
      }
    }
    // "not found" is sent only when the handler declined and nothing has answered yet.
    if (!handled && !resolver.answered()) resolver.reject("Command " + *name + " not found");
    return;
  }

  // Every other operation is checked against the permissions for this window label and origin.
  if (!permitted(context_.permissions, label, origin, op))
    return done(Error{refusal_text(op, label)});
  PageBridge::call(*this, caller, op, args, done);
}

}  // namespace tasklark::shell
