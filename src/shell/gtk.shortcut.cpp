// Global shortcuts: the desktop's portal first (gtk.portal_shortcut.cpp), else under X11 a passive
// key grab on the root window for each registered accelerator, with presses and releases handed to
// the page that registered it.

// The program's headers first: X11's macros (None, Bool, Status) must not reach them.
#include "gtk.backend.hpp"
#include "tasklark/shell/accelerator.hpp"

// clang-format off
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
// clang-format on

#include <array>
#include <map>

namespace tasklark::shell::gtk {
namespace {

struct Grab {
  std::string label;
  KeyCode code = 0;
  unsigned modifiers = 0;
  bool down = false;
  Time last_press = 0;
};

struct Grabs {
  App* app = nullptr;
  Display* display = nullptr;
  ::Window root = 0;
  unsigned num_lock = Mod2Mask;
  std::map<std::string, Grab> by_shortcut;
};

Grabs& grabs() {
  static Grabs state;
  return state;
}

// The modifier bit NumLock sits on; Mod2 on nearly every layout.
unsigned find_num_lock(Display* display) {
  unsigned mask = Mod2Mask;
  const KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(display);
  if (!map) return mask;
  for (int modifier = 0; modifier < 8; ++modifier)
    for (int k = 0; k < map->max_keypermod; ++k)
      if (num_lock && map->modifiermap[modifier * map->max_keypermod + k] == num_lock)
        mask = 1u << modifier;
  XFreeModifiermap(map);
  return mask;
}

// A held CapsLock or NumLock must not stop the shortcut, so each grab comes in four variants.
std::array<unsigned, 4> variants(const Grabs& g, unsigned modifiers) {
  return {modifiers, modifiers | LockMask, modifiers | g.num_lock,
          modifiers | LockMask | g.num_lock};
}

void ungrab(const Grabs& g, const Grab& grab) {
  for (unsigned modifiers : variants(g, grab.modifiers))
    XUngrabKey(g.display, grab.code, modifiers, g.root);
}

// Longer than X's key-repeat delay: a press that comes later than this after the last one is a new
// press even if its release never arrived.
constexpr Time kRepeatGap = 700;

GdkFilterReturn on_xevent(GdkXEvent* native, GdkEvent*, gpointer) {
  auto* event = static_cast<XEvent*>(native);
  // A key grab (ours or another client's) takes the keyboard focus away only while the key is
  // held; without this the focused window would hear a blur and, for quick add, hide.
  if ((event->type == FocusIn || event->type == FocusOut) &&
      (event->xfocus.mode == NotifyGrab || event->xfocus.mode == NotifyUngrab)) {
    return GDK_FILTER_REMOVE;
  }
  if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
  Grabs& g = grabs();
  if (event->type == KeyRelease) {
    // The modifiers may already be up when the key is let go: match the key alone.
    for (auto& [shortcut, grab] : g.by_shortcut) {
      if (grab.code != event->xkey.keycode || !grab.down) continue;
      grab.down = false;
      if (g.app) g.app->shortcut_event(grab.label, shortcut, false);
      return GDK_FILTER_REMOVE;
    }
    return GDK_FILTER_CONTINUE;
  }
  const unsigned held = event->xkey.state & (ControlMask | Mod1Mask | ShiftMask | Mod4Mask);
  for (auto& [shortcut, grab] : g.by_shortcut) {
    if (grab.code != event->xkey.keycode || grab.modifiers != held) continue;
    // Key repeat sends further presses while the key is held; the page hears one.
    const bool repeat = grab.down && event->xkey.time - grab.last_press < kRepeatGap;
    grab.last_press = event->xkey.time;
    if (repeat) return GDK_FILTER_REMOVE;
    grab.down = true;
    if (g.app) g.app->shortcut_event(grab.label, shortcut, true);
    return GDK_FILTER_REMOVE;
  }
  return GDK_FILTER_CONTINUE;
}

Result<void> connect(Grabs& g, App& app) {
  g.app = &app;
  if (g.display) return {};
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return fail(std::string(kNoGlobalShortcuts));
  g.display = GDK_DISPLAY_XDISPLAY(display);
  g.root = DefaultRootWindow(g.display);
  g.num_lock = find_num_lock(g.display);
  // Releases then arrive only when the key is let go, not between repeated presses.
  XkbSetDetectableAutoRepeat(g.display, True, nullptr);
  gdk_window_add_filter(nullptr, on_xevent, nullptr);
  return {};
}

}  // namespace

void bind_shortcut(App& app, const std::string& label, const std::string& shortcut,
                   detail::Reply reply) {
  portal_bind(app, label, shortcut, reply, [&app, label, shortcut, reply] {
    if (auto grabbed = grab_shortcut(app, label, shortcut); !grabbed)
      return reply(grabbed.take_error());
    reply(nlohmann::json{{"trigger", shortcut}});
  });
}

Result<void> unbind_shortcut(const std::string& label, const std::string& shortcut) {
  if (portal_unbind(label, shortcut)) return {};
  return ungrab_shortcut(label, shortcut);
}

Result<void> grab_shortcut(App& app, const std::string& label, const std::string& shortcut) {
  auto accelerator = parse_accelerator(shortcut);
  if (!accelerator) return accelerator.take_error();
  Grabs& g = grabs();
  if (auto ok = connect(g, app); !ok) return ok;
  if (g.by_shortcut.count(shortcut)) return fail(shortcut + " is already registered");

  Grab grab;
  grab.label = label;
  grab.modifiers = (accelerator->control ? ControlMask : 0u) | (accelerator->alt ? Mod1Mask : 0u) |
                   (accelerator->shift ? ShiftMask : 0u) | (accelerator->super ? Mod4Mask : 0u);
  const KeySym keysym = XStringToKeysym(accelerator->keysym.c_str());
  grab.code = keysym == NoSymbol ? 0 : XKeysymToKeycode(g.display, keysym);
  if (!grab.code) return fail("no key for " + shortcut + " on this keyboard layout");
  for (const auto& [other, held] : g.by_shortcut)
    if (held.code == grab.code && held.modifiers == grab.modifiers)
      return fail(shortcut + " is already registered as " + other);

  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);
  for (unsigned modifiers : variants(g, grab.modifiers))
    XGrabKey(g.display, grab.code, modifiers, g.root, False, GrabModeAsync, GrabModeAsync);
  XSync(g.display, False);
  const int error = gdk_x11_display_error_trap_pop(display);
  if (error) {
    // Some variants may have been granted before the refusal; give them back.
    gdk_x11_display_error_trap_push(display);
    ungrab(g, grab);
    XSync(g.display, False);
    gdk_x11_display_error_trap_pop_ignored(display);
    if (error == BadAccess) return fail(shortcut + " is already taken by another app");
    return fail("could not register " + shortcut + " (X error " + std::to_string(error) + ")");
  }
  g.by_shortcut.emplace(shortcut, std::move(grab));
  return {};
}

Result<void> ungrab_shortcut(const std::string& label, const std::string& shortcut) {
  Grabs& g = grabs();
  const auto found = g.by_shortcut.find(shortcut);
  // Another page's grab is not this page's to drop.
  if (found == g.by_shortcut.end() || found->second.label != label) return {};
  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);
  ungrab(g, found->second);
  XSync(g.display, False);
  gdk_x11_display_error_trap_pop_ignored(display);
  g.by_shortcut.erase(found);
  return {};
}

}  // namespace tasklark::shell::gtk
