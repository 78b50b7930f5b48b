// Another X client holding a global key: grabs Super+Shift+<key> on the root window, with the
// CapsLock and NumLock variants, writes "grabbed" once the server has granted it, then waits until
// killed. Usage: grab_key [keysym name, default q]
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <cstdio>

namespace {
int refused = 0;

int on_error(Display* display, XErrorEvent* error) {
  static_cast<void>(display);
  refused = error->error_code;
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "grab_key: no display\n");
    return 1;
  }
  const KeySym keysym = XStringToKeysym(argc > 1 ? argv[1] : "q");
  const KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
  if (!code) {
    fprintf(stderr, "grab_key: no key for %s\n", argc > 1 ? argv[1] : "q");
    return 1;
  }
  XSetErrorHandler(on_error);
  const unsigned modifiers = Mod4Mask | ShiftMask;
  const unsigned variants[] = {modifiers, modifiers | LockMask, modifiers | Mod2Mask,
                               modifiers | LockMask | Mod2Mask};
  for (unsigned i = 0; i < sizeof variants / sizeof variants[0]; ++i)
    XGrabKey(display, code, variants[i], DefaultRootWindow(display), False, GrabModeAsync,
             GrabModeAsync);
  XSync(display, False);
  if (refused) {
    fprintf(stderr, "grab_key: the server refused the grab (X error %d)\n", refused);
    return 1;
  }
  printf("grabbed\n");
  fflush(stdout);
  // Key presses arrive here and are dropped; the grab lasts as long as the connection.
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
  }
}
