// Stands for a desktop's notification area that shows StatusNotifier items: owns the watcher's
// name on the session bus, writes "watching" once it holds it, then runs until killed. The icon's
// registrations are not answered; the icon falls back to the X11 tray, after writing its file.
#include <gio/gio.h>

#include <cstdio>

int main() {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_bus_own_name(
      G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE, nullptr,
      [](GDBusConnection*, const gchar*, gpointer) {
        std::puts("watching");
        std::fflush(stdout);
      },
      [](GDBusConnection*, const gchar*, gpointer loop) {
        std::puts("name lost");
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
      },
      loop, nullptr);
  g_main_loop_run(loop);
  return 1;
}
