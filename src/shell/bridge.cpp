// The page bridge's pure logic.

#include "tasklark/shell/bridge.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace tasklark::shell {

namespace {

using nlohmann::json;

// Compact output (indent -1) keeps the text on a single line, which matters because boot_script
// and dispatch_script splice it straight into JavaScript source.
std::string dump(const json& value) {
  // Texts from a page may hold broken UTF-8; replace it rather than fail the whole answer.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Reads a string member. An absent key and a JSON null are handled alike: the result is an error
// only when the field is required, and an empty string otherwise, so callers cannot tell an
// omitted optional field from an explicit empty one. A present value of any other JSON type is an
// error that names the key.
Result<std::string> string_field(const json& object, const char* key, bool required) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    if (required) return Error{std::string("missing ") + key};
    return std::string();
  }
  if (!it->is_string()) return Error{std::string(key) + " must be a string"};
  return it->get<std::string>();
}

}  // namespace

// Only '*' is special. It matches any run of characters, including none, and every other character
// must match exactly, case included. Example: for pattern "main-*" and label "main-2", the first
// five characters match and the star is recorded with mark 5. The '2' then finds no pattern
// character, so p returns to just after the star and mark advances to consume the '2'. The
// trailing loop leaves p at the end, so the result is true.
bool label_matches(std::string_view pattern, std::string_view label) {
  // Iterative glob with backtracking to the last star.
  std::size_t p = 0, l = 0, star = std::string_view::npos, mark = 0;
  while (l < label.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = l;
    } else if (p < pattern.size() && pattern[p] == label[l]) {
      ++p;
      ++l;
    } else if (star != std::string_view::npos) {
      // Backtracking step: the most recent star absorbs one more label character and matching
      // resumes just after that star. Only the last star seen is retried.
      p = star + 1;
      l = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Grants only when the caller is the app origin and some entry names exactly this operation with
// at least one window pattern matching the label. An empty list, or an entry with no patterns,
// grants nothing.
bool permitted(const PermissionList& list, std::string_view label, std::string_view origin,
               std::string_view op) {
  // The origin is compared with kAppOrigin as an exact string; no parsing or lowercasing happens
  // here.
  if (origin != kAppOrigin) return false;
  return std::any_of(list.begin(), list.end(), [&](const PermissionEntry& entry) {
    return entry.operation == op &&
           std::any_of(entry.windows.begin(), entry.windows.end(),
                       [&](const std::string& pattern) { return label_matches(pattern, label); });
  });
}

std::string refusal_text(std::string_view op, std::string_view label) {
  return "operation " + std::string(op) + " is not allowed for window " + std::string(label);
}

std::optional<std::string> origin_of(std::string_view uri) {
  const auto colon = uri.find("://");
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const std::string_view scheme = uri.substr(0, colon);
  if (!std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
      }))
    return std::nullopt;
  std::string_view rest = uri.substr(colon + 3);
  // The authority ends at the first path, query or fragment delimiter. When none is present,
  // find_first_of returns npos and the whole remainder is kept.
  rest = rest.substr(0, rest.find_first_of("/?#"));
  // Credentials before '@' are no part of the origin.
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  if (rest.empty()) return std::nullopt;
  std::string origin(scheme);
  std::transform(origin.begin(), origin.end(), origin.begin(), ::tolower);
  std::string host(rest);
  std::transform(host.begin(), host.end(), host.begin(), ::tolower);
  return origin + "://" + host;
}

// A URI that origin_of cannot parse never counts as the app's own.
bool is_own_origin(std::string_view uri) {
  const auto origin = origin_of(uri);
  return origin && *origin == kAppOrigin;
}

// Every reply is a one-key object: {"ok": value} on success, or {"err": message} on failure.
std::string reply_ok(const json& value) { return dump(json{{"ok", value}}); }
std::string reply_err(std::string_view error) { return dump(json{{"err", std::string(error)}}); }
std::string reply_text(const Result<json>& result) {
  return result ? reply_ok(*result) : reply_err(result.error());
}

// Builds the script that defines the page-side global: the window label, a queue, and a dispatch
// that pushes each event onto that queue. The boot values are added only when they form a
// non-empty object; arrays, scalars and empty objects are left out. Both the label and the values
// pass through dump, so they are emitted as JSON text.
std::string boot_script(std::string_view label, const json& values) {
  const std::string given =
      values.is_object() && !values.empty() ? ", values: " + dump(values) : "";
  return "window.__TASKLARK_NATIVE__ = {label: " + dump(json(std::string(label))) + given +
         ", queue: [], dispatch(e) { this.queue.push(e); }};";
}

// Hands one {name, payload, source} event to the page's dispatch. The && guard makes the script do
// nothing on a page where the global was never defined. The trailing void 0 makes the script's own
// value undefined instead of whatever dispatch returns.
std::string dispatch_script(std::string_view name, const json& payload, std::string_view source) {
  const json event{
      {"name", std::string(name)}, {"payload", payload}, {"source", std::string(source)}};
  return "window.__TASKLARK_NATIVE__ && window.__TASKLARK_NATIVE__.dispatch(" + dump(event) +
         ");void 0";
}

// Turns a requested page address into a full URL on the app origin. An empty address means
// index.html. An absolute URL is accepted only when it is on the app's own origin. A relative path
// is joined to kAppOrigin, adding a '/' only if it lacks one. Example: "settings.html" and
// "/settings.html" both give kAppOrigin + "/settings.html".
Result<std::string> page_url(std::string_view url) {
  if (url.empty()) return std::string(kAppOrigin) + "/index.html";
  if (url.find("://") != std::string_view::npos) {
    if (is_own_origin(url)) return std::string(url);
    return Error{"only the program's own pages can be opened, not " + std::string(url)};
  }
  // Refuses scheme-only forms that lack "://", such as "mailto:x". A colon counts as a scheme
  // marker when it comes before the first '/', '?' or '#', or when none of those is present. A
  // later colon, as in "a/b:c", is allowed.
  if (url.find(':') != std::string_view::npos && url.find(':') < url.find_first_of("/?#"))
    return Error{"only the program's own pages can be opened, not " + std::string(url)};
  // A leading "//" is a scheme-relative address rather than a path, so it is refused before the
  // join.
  if (url.substr(0, 2) == "//")
    return Error{"only the program's own pages can be opened, not " + std::string(url)};
  return std::string(kAppOrigin) + (url.front() == '/' ? "" : "/") + std::string(url);
}

// A label must be non-empty and hold only characters that std::isalnum accepts, plus '-', '/', ':'
// and '_'. Spaces, dots and quotes are rejected.
bool valid_label(std::string_view label) {
  return !label.empty() && std::all_of(label.begin(), label.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '/' || c == ':' ||
           c == '_';
  });
}

// Validates page-supplied window options into WindowSettings and stops at the first bad field.
// label and url are required strings; title and parent are optional, and an empty parent counts as
// none. Keys that are absent or null keep WindowSettings' own defaults. The label and url are
// checked here only for being strings.
Result<WindowSettings> window_settings_from_json(const json& options) {
  if (!options.is_object()) return Error{"window options must be an object"};
  WindowSettings settings;
  auto label = string_field(options, "label", true);
  if (!label) return label.take_error();
  settings.label = *label;
  auto url = string_field(options, "url", true);
  if (!url) return url.take_error();
  settings.url = *url;
  auto title = string_field(options, "title", false);
  if (!title) return title.take_error();
  settings.title = *title;
  auto parent = string_field(options, "parent", false);
  if (!parent) return parent.take_error();
  if (!parent->empty()) settings.parent = *parent;

  struct NumberKey {
    const char* key;
    double* into;
  };
  // -1 marks a minimum that was not given. The minimums reach settings only when positive, and the
  // range check below ensures that any supplied value is.
  double min_width = -1, min_height = -1;
  for (auto [key, into] : {NumberKey{"width", &settings.width},
                           {"height", &settings.height},
                           {"minWidth", &min_width},
                           {"minHeight", &min_height}}) {
    auto it = options.find(key);
    if (it == options.end() || it->is_null()) continue;
    if (!it->is_number()) return Error{std::string(key) + " must be a number"};
    *into = it->get<double>();
    // Accepts values in (0, 1e6]. The negated comparison rejects 0, negative numbers and NaN
    // alike. The value is written before this check, which does no harm because a failure discards
    // the whole settings object.
    if (!(*into > 0) || *into > 1e6) return Error{std::string(key) + " must be positive"};
  }
  if (min_width > 0) settings.min_width = min_width;
  if (min_height > 0) settings.min_height = min_height;

  struct FlagKey {
    const char* key;
    bool* into;
  };
  // Each flag that is present and not null must be a JSON boolean. Numbers such as 0 or 1 are
  // rejected, not coerced.
  for (auto [key, into] : {FlagKey{"visible", &settings.visible},
                           {"decorations", &settings.decorations},
                           {"transparent", &settings.transparent},
                           {"shadow", &settings.shadow},
                           {"alwaysOnTop", &settings.always_on_top},
                           {"resizable", &settings.resizable},
                           {"skipTaskbar", &settings.skip_taskbar},
                           {"center", &settings.center}}) {
    auto it = options.find(key);
    if (it == options.end() || it->is_null()) continue;
    if (!it->is_boolean()) return Error{std::string(key) + " must be true or false"};
    *into = it->get<bool>();
  }
  return settings;
}

// Converts a page's menu description into PopupItems, calling itself once for each submenu level.
// A separator needs only its kind and ignores every other key. item, check and submenu all need
// text, and enabled is optional for each. A submenu takes no id. Item and check require an id, and
// check also requires a boolean checked. The first invalid entry fails the whole list.
Result<std::vector<detail::PopupItem>> popup_items_from_json(const json& items) {
  using Kind = detail::PopupItem::Kind;
  if (!items.is_array()) return Error{"menu items must be an array"};
  std::vector<detail::PopupItem> out;
  for (const json& wire : items) {
    if (!wire.is_object()) return Error{"a menu item must be an object"};
    auto kind = string_field(wire, "kind", true);
    if (!kind) return kind.take_error();
    detail::PopupItem item;
    if (*kind == "separator") {
      item.kind = Kind::Separator;
      out.push_back(std::move(item));
      continue;
    }
    if (*kind == "item")
      item.kind = Kind::Item;
    else if (*kind == "check")
      item.kind = Kind::Check;
    else if (*kind == "submenu")
      item.kind = Kind::Submenu;
    else
      return Error{"unknown menu item kind " + *kind};
    auto text = string_field(wire, "text", true);
    if (!text) return text.take_error();
    item.text = *text;
    if (auto it = wire.find("enabled"); it != wire.end() && !it->is_null()) {
      if (!it->is_boolean()) return Error{"enabled must be true or false"};
      item.enabled = it->get<bool>();
    }
    if (item.kind == Kind::Submenu) {
      // wire.value falls back to an empty array only when "items" is absent. A present non-array,
      // null included, reaches the recursive call and fails its is_array check.
      auto children = popup_items_from_json(wire.value("items", json::array()));
      if (!children) return children.take_error();
      item.items = std::move(*children);
    } else {
      auto id = string_field(wire, "id", true);
      if (!id) return id.take_error();
      item.id = *id;
    }
    if (item.kind == Kind::Check) {
      auto it = wire.find("checked");
      // Unlike enabled, checked has no default: a missing key or a null is an error for a check
      // item.
      if (it == wire.end() || !it->is_boolean()) return Error{"checked must be true or false"};
      item.checked = it->get<bool>();
    }
    out.push_back(std::move(item));
  }
  return out;
}

// A null at means no anchor. Otherwise x, y, width and height must all be finite numbers within
// ±1e6, and each is rounded to the nearest int with halves going away from zero. Example: {x:
// 10.5, y: -3.2, width: 100, height: 20} gives (11, -3, 100, 20).
Result<std::optional<detail::PopupAnchor>> popup_anchor_from_json(const json& at) {
  if (at.is_null()) return std::optional<detail::PopupAnchor>{};
  if (!at.is_object()) return Error{"at must be an object"};
  int values[4] = {};
  const char* names[4] = {"x", "y", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    auto it = at.find(names[i]);
    if (it == at.end() || !it->is_number())
      return Error{std::string(names[i]) + " must be a number"};
    const double value = it->get<double>();
    // Bounding the value before rounding keeps the lround result well within int range for the
    // cast.
    if (!std::isfinite(value) || std::abs(value) > 1e6) return Error{"out of range"};
    values[i] = static_cast<int>(std::lround(value));
  }
  // x and y may be negative; width and height may not.
  if (values[2] < 0 || values[3] < 0) return Error{"a menu anchor's size must not be negative"};
  return std::optional<detail::PopupAnchor>{
      detail::PopupAnchor{values[0], values[1], values[2], values[3]}};
}

// Every key is optional, and an empty defaultPath or title is treated like an absent one. Each
// filter needs a name, and its extensions default to an empty list. The first malformed filter or
// extension fails the whole call.
Result<detail::SaveDialogOptions> save_options_from_json(const json& args) {
  detail::SaveDialogOptions options;
  auto path = string_field(args, "defaultPath", false);
  if (!path) return path.take_error();
  if (!path->empty()) options.default_path = *path;
  auto title = string_field(args, "title", false);
  if (!title) return title.take_error();
  if (!title->empty()) options.title = *title;
  if (auto it = args.find("filters"); it != args.end() && !it->is_null()) {
    if (!it->is_array()) return Error{"filters must be an array"};
    for (const json& wire : *it) {
      if (!wire.is_object()) return Error{"a filter must be an object"};
      detail::SaveDialogOptions::Filter filter;
      auto name = string_field(wire, "name", true);
      if (!name) return name.take_error();
      filter.name = *name;
      const json extensions = wire.value("extensions", json::array());
      if (!extensions.is_array()) return Error{"extensions must be an array"};
      for (const json& extension : extensions) {
        if (!extension.is_string()) return Error{"an extension must be a string"};
        filter.extensions.push_back(extension.get<std::string>());
      }
      options.filters.push_back(std::move(filter));
    }
  }
  return options;
}

std::optional<std::string> resolve_write_path(const std::vector<std::string>& scope,
                                              std::string_view home,
                                              const std::vector<std::string>& picked,
                                              std::string_view path) {
  namespace fs = std::filesystem;
  // A relative path would depend on the process's working directory, so it is refused before
  // anything else.
  if (path.empty() || path.front() != '/') return std::nullopt;
  // Lexical normalisation folds "." and ".." without touching the disk: "/a/b/../c" becomes
  // "/a/c".
  const fs::path normal = fs::path(path).lexically_normal();
  std::error_code error;
  // A picked path is written where the user saw it: through the links of its folders, onto the
  // file's own name.
  for (const std::string& chosen : picked)
    if (fs::path(chosen).lexically_normal() == normal) {
      const fs::path folder = fs::weakly_canonical(normal.parent_path(), error);
      // If the picked path's folder cannot be resolved, the write is refused rather than falling
      // back to the lexical path.
      if (error) return std::nullopt;
      return (folder / normal.filename()).string();
    }
  // Links are followed before the scope is judged, and the followed path is the one written, so a
  // link inside the home folder cannot lead the write out of it. After lexical normalisation the
  // part that does not exist yet holds no "..", so nothing below it can be a link.
  fs::path target = fs::weakly_canonical(normal, error);
  // A dangling link is not followed by weakly_canonical; its own target is judged instead.
  std::error_code missing;
  // Follows a chain of dangling links one hop at a time and gives up after 40 hops, so a cycle of
  // links ends in refusal. Errors from symlink_status go to the separate missing code and simply
  // end the loop with target unchanged.
  for (int hops = 0; !error && fs::is_symlink(fs::symlink_status(target, missing)); ++hops) {
    if (hops == 40) return std::nullopt;
    const fs::path next = fs::read_symlink(target, error);
    if (!error)
      target = fs::weakly_canonical((target.parent_path() / next).lexically_normal(), error);
  }
  // Any failure while resolving or reading a link refuses the write.
  if (error) return std::nullopt;
  for (std::string pattern : scope) {
    if (pattern.rfind("$HOME", 0) == 0) pattern = std::string(home) + pattern.substr(5);
    const bool tree = pattern.size() >= 3 && pattern.ends_with("/**");
    if (tree) pattern.resize(pattern.size() - 3);
    // The base is canonicalised the same way as the target, so links inside a scope entry still
    // compare equal. An entry that fails to resolve is skipped, not treated as fatal.
    const fs::path base = fs::weakly_canonical(fs::path(pattern).lexically_normal(), error);
    if (error) continue;
    if (tree) {
      // This is a component-wise prefix test: the base must be used up while the target still has
      // components left. So base "/home/u/docs" admits "/home/u/docs/a.txt", but not
      // "/home/u/docs" itself or "/home/u/docs2/a.txt".
      auto [b, t] = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
      if (b == base.end() && t != target.end()) return target.string();
    } else if (base == target) {
      return target.string();
    }
  }
  return std::nullopt;
}

// Gives the yes or no of resolve_write_path for callers that only need the decision, not the
// resolved path.
bool path_allowed(const std::vector<std::string>& scope, std::string_view home,
                  const std::vector<std::string>& picked, std::string_view path) {
  return resolve_write_path(scope, home, picked, path).has_value();
}

}  // namespace tasklark::shell
