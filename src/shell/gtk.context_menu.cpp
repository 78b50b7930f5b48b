// The web views' own context menu: a desktop program shows no browser menu (back, forward, reload).
// Where the page draws no menu of its own a right click shows nothing, except in a text field,
// which keeps its editing entries.

#include "gtk.backend.hpp"

namespace tasklark::shell::gtk {

namespace {

bool is_editing_entry(WebKitContextMenuItem* item) {
  if (webkit_context_menu_item_is_separator(item)) return true;
  switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
      return true;
    default:
      return false;
  }
}

}  // namespace

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                         WebKitHitTestResult* hit, gpointer) {
  if (!webkit_hit_test_result_context_is_editable(hit)) return TRUE;
  for (guint i = webkit_context_menu_get_n_items(menu); i-- > 0;) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
    if (!is_editing_entry(item)) webkit_context_menu_remove(menu, item);
  }
  // No separator at either end or twice in a row once the other entries are gone.
  bool after_entry = false;
  for (guint i = 0; i < webkit_context_menu_get_n_items(menu);) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
    const bool separator = webkit_context_menu_item_is_separator(item);
    if (separator && !after_entry) {
      webkit_context_menu_remove(menu, item);
      continue;
    }
    after_entry = !separator;
    ++i;
  }
  if (guint n = webkit_context_menu_get_n_items(menu); n && !after_entry)
    webkit_context_menu_remove(menu, webkit_context_menu_get_item_at_position(menu, n - 1));
  return webkit_context_menu_get_n_items(menu) == 0;
}

}  // namespace tasklark::shell::gtk
