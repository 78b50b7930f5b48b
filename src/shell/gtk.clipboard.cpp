// The clipboard's text for the page. GTK's text request ends at the first NUL byte, which cut
// pastes short; the UTF-8 target is read as bytes instead and its NULs go through (the page drops
// them).

#include <cstring>
#include <memory>
#include <string>

#include "gtk.backend.hpp"

namespace tasklark::shell::gtk {

namespace {

// g_utf8_make_valid takes a NUL for a bad byte: each run between NULs is mended alone.
std::string valid_utf8(const char* bytes, std::size_t length) {
  std::string text;
  std::size_t start = 0;
  for (;;) {
    const auto* nul = static_cast<const char*>(std::memchr(bytes + start, '\0', length - start));
    const std::size_t end = nul ? static_cast<std::size_t>(nul - bytes) : length;
    gchar* run = g_utf8_make_valid(bytes + start, static_cast<gssize>(end - start));
    text += run;
    g_free(run);
    if (!nul) return text;
    text += '\0';
    start = end + 1;
  }
}

void answer_text(GtkClipboard*, const char* text, gpointer data) {
  std::unique_ptr<detail::Reply> answer(static_cast<detail::Reply*>(data));
  (*answer)(nlohmann::json(text ? std::string(text) : std::string()));
}

void answer_contents(GtkClipboard* clipboard, GtkSelectionData* data, gpointer pending) {
  gint length = -1;
  const guchar* bytes = data ? gtk_selection_data_get_data_with_length(data, &length) : nullptr;
  if (!bytes || length < 0) {
    // No UTF-8 target (an older program's STRING or TEXT, or none at all): GTK converts it.
    gtk_clipboard_request_text(clipboard, answer_text, pending);
    return;
  }
  std::unique_ptr<detail::Reply> answer(static_cast<detail::Reply*>(pending));
  (*answer)(nlohmann::json(
      valid_utf8(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length))));
}

}  // namespace

void GtkBackend::clipboard_read_impl(detail::Reply reply) {
  gtk_clipboard_request_contents(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
                                 gdk_atom_intern_static_string("UTF8_STRING"), answer_contents,
                                 new detail::Reply(std::move(reply)));
}

Result<void> GtkBackend::clipboard_write_impl(const std::string& text) {
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(),
                         static_cast<gint>(text.size()));
  return {};
}

}  // namespace tasklark::shell::gtk
