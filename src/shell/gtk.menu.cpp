// Menus: the notification-area menu's entries and the page's popup menus.

#include <algorithm>

#include "gtk.backend.hpp"

namespace tasklark::shell::gtk {

namespace {

// Every widget built from this item across all menus made by create_menu_impl, so one setter call
// updates each copy; separators are never recorded. `updating` is raised around
// gtk_check_menu_item_set_active in set_item_checked_impl, because that call emits "activate" and
// on_activate would otherwise report it as a click.
struct ItemNative {
  std::vector<GtkWidget*> widgets;
  bool updating = false;  // a change made by the program, not the user
};

// Holds the reference that create_menu_impl sinks on the GtkMenu. `app` and `owner` stay null
// until attach_menu_owner fills them, and until then on_activate reports no event.
struct MenuNative {
  GtkWidget* menu = nullptr;
  App* app = nullptr;
  detail::TrayCore* owner = nullptr;
};

// The data of one widget's "activate" handler, freed by the destroy notify given to
// g_signal_connect_data when that handler is disconnected.
struct Activation {
  MenuNative* menu;
  detail::MenuItemData* item;
};

// Assumes create_menu_item_impl has already stored an ItemNative in `item.native`.
ItemNative& native(detail::MenuItemData& item) {
  return *static_cast<ItemNative*>(item.native.get());
}

// By the time "activate" runs, GTK has already toggled a check widget, so its active state is the
// new value. It is stored under the item's mutex, which create_menu_impl also takes to read the
// item. The owner's callback runs only if an owner with an on_menu_event handler is attached.
void on_activate(GtkMenuItem* widget, gpointer data) {
  auto* activation = static_cast<Activation*>(data);
  detail::MenuItemData& item = *activation->item;
  if (native(item).updating) return;
  if (item.kind == MenuItemKind::Check) {
    std::lock_guard guard(item.mutex);
    item.checked = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget));
  }
  MenuNative& menu = *activation->menu;
  if (menu.app && menu.owner && menu.owner->settings().on_menu_event)
    menu.owner->settings().on_menu_event(*menu.app, MenuEvent{item.id});
}

// One entry; texts escape GTK's mnemonic character.
GtkWidget* entry_widget(bool separator, bool check, const std::string& text, bool checked) {
  // A separator ignores `text` and `checked`. Labels are escaped, e.g. "Save_as" becomes
  // "Save__as", so GTK shows the underscore instead of reading it as a mnemonic.
  if (separator) return gtk_separator_menu_item_new();
  const std::string label = escape_mnemonic(text);
  if (!check) return gtk_menu_item_new_with_mnemonic(label.c_str());
  GtkWidget* widget = gtk_check_menu_item_new_with_mnemonic(label.c_str());
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), checked);
  return widget;
}

// Runs a change on the main thread, where GTK lives.
void on_main(GtkBackend& backend, std::function<void()> change) {
  // On the main thread the change has run by the time this returns; from any other thread it is
  // posted, so the setters below return before the widgets change.
  if (backend.on_main_thread_impl())
    change();
  else
    backend.post_impl(std::move(change));
}

}  // namespace

GtkWidget* menu_widget(const detail::MenuData& menu) {
  return static_cast<MenuNative*>(menu.native.get())->menu;
}

void attach_menu_owner(const detail::MenuData& menu, App* app, detail::TrayCore* owner) {
  auto* native = static_cast<MenuNative*>(menu.native.get());
  native->app = app;
  native->owner = owner;
}

Result<void> GtkBackend::create_menu_item_impl(detail::MenuItemData& item) {
  item.native = std::make_shared<ItemNative>();
  return {};
}

Result<void> GtkBackend::set_item_text_impl(detail::MenuItemData& item, const std::string& text) {
  // The label is escaped on the calling thread and captured by value, while the item is captured
  // by reference and read only when the change runs.
  on_main(*this, [&item, label = escape_mnemonic(text)] {
    for (GtkWidget* widget : native(item).widgets)
      gtk_menu_item_set_label(GTK_MENU_ITEM(widget), label.c_str());
  });
  return {};
}

Result<void> GtkBackend::set_item_enabled_impl(detail::MenuItemData& item, bool enabled) {
  on_main(*this, [&item, enabled] {
    for (GtkWidget* widget : native(item).widgets) gtk_widget_set_sensitive(widget, enabled);
  });
  return {};
}

Result<void> GtkBackend::set_item_checked_impl(detail::MenuItemData& item, bool checked) {
  on_main(*this, [&item, checked] {
    // Silences on_activate for the "activate" signals these set_active calls emit, so a change
    // made by the program produces no MenuEvent.
    native(item).updating = true;
    for (GtkWidget* widget : native(item).widgets)
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), checked);
    native(item).updating = false;
  });
  return {};
}

Result<void> GtkBackend::create_menu_impl(detail::MenuData& menu) {
  // Unlike the setters, which post their work, creation refuses to run off the main thread,
  // because `menu.native` must be filled before this returns.
  if (!on_main_thread_impl()) return Error{"menus are built on the main thread"};
  auto record = std::make_shared<MenuNative>();
  record->menu = gtk_menu_new();
  // gtk_menu_new returns a floating reference; sinking it gives the record a reference of its own,
  // so the menu lives without a parent widget.
  g_object_ref_sink(record->menu);
  for (const auto& item : menu.items) {
    std::lock_guard guard(item->mutex);
    GtkWidget* widget = entry_widget(item->kind == MenuItemKind::Separator,
                                     item->kind == MenuItemKind::Check, item->text, item->checked);
    if (item->kind != MenuItemKind::Separator) {
      gtk_widget_set_sensitive(widget, item->enabled);
      // Each widget gets its own Activation, pointing at the record and the item, which is deleted
      // when the handler goes away.
      g_signal_connect_data(
          widget, "activate", G_CALLBACK(on_activate), new Activation{record.get(), item.get()},
          [](gpointer data, GClosure*) { delete static_cast<Activation*>(data); },
          GConnectFlags(0));
      native(*item).widgets.push_back(widget);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(record->menu), widget);
  }
  // Shows every child now, so the entries are visible whenever the menu is popped up later.
  gtk_widget_show_all(record->menu);
  menu.native = record;
  return {};
}

// The page's popup menus.

namespace {

// One record per popup_menu_impl call, shared by the whole tree of submenus. `chosen` is the id of
// the last activated entry, and `answered` makes the reply run at most once. The record is freed
// either by the idle callback or on the path where the menu never becomes visible.
struct Popup {
  detail::Reply reply;
  std::optional<std::string> chosen;
  GtkWidget* menu = nullptr;
  bool answered = false;
};

// Replies with the chosen id as a JSON string, or with JSON null when nothing was chosen (the menu
// was dismissed).
void answer_popup(Popup* popup) {
  if (popup->answered) return;
  popup->answered = true;
  popup->reply(popup->chosen ? nlohmann::json(*popup->chosen) : nlohmann::json(nullptr));
}

// Recurses for submenus with the same Popup, so a choice at any depth lands in one record. Each
// entry's id is stored on its widget as "tasklark-id" and freed with it.
GtkWidget* build_popup(const std::vector<detail::PopupItem>& items, Popup* popup) {
  using Kind = detail::PopupItem::Kind;
  GtkWidget* menu = gtk_menu_new();
  for (const auto& item : items) {
    GtkWidget* widget = entry_widget(item.kind == Kind::Separator, item.kind == Kind::Check,
                                     item.text, item.checked);
    if (item.kind == Kind::Submenu)
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), build_popup(item.items, popup));
    if (item.kind != Kind::Separator) gtk_widget_set_sensitive(widget, item.enabled);
    // Only plain and check entries answer; a submenu entry just opens its child menu.
    if (item.kind == Kind::Item || item.kind == Kind::Check) {
      g_object_set_data_full(G_OBJECT(widget), "tasklark-id", g_strdup(item.id.c_str()), g_free);
      g_signal_connect(widget, "activate", G_CALLBACK(+[](GtkMenuItem* widget, gpointer data) {
                         auto* popup = static_cast<Popup*>(data);
                         popup->chosen = static_cast<const char*>(
                             g_object_get_data(G_OBJECT(widget), "tasklark-id"));
                       }),
                       popup);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
  }
  gtk_widget_show_all(menu);
  return menu;
}

}  // namespace

void GtkBackend::popup_menu_impl(detail::WindowCore& window, std::vector<detail::PopupItem> items,
                                 std::optional<detail::PopupAnchor> anchor, detail::Reply reply) {
  // Assumes the window was created by this backend.
  auto& core = static_cast<GtkWindowCore&>(window);
  auto* popup = new Popup{std::move(reply), std::nullopt, nullptr, false};
  popup->menu = build_popup(items, popup);
  gtk_menu_attach_to_widget(GTK_MENU(popup->menu), core.widget(), nullptr);
  // The menu closes before the chosen item activates: answer once the loop is idle again.
  g_signal_connect(popup->menu, "deactivate", G_CALLBACK(+[](GtkMenuShell*, gpointer data) {
                     // Runs after the chosen entry's "activate" has set `chosen`. It replies,
                     // destroys the menu together with its submenus, and frees the record.
                     g_idle_add(
                         [](gpointer data) -> gboolean {
                           auto* popup = static_cast<Popup*>(data);
                           answer_popup(popup);
                           gtk_widget_destroy(popup->menu);
                           delete popup;
                           return G_SOURCE_REMOVE;
                         },
                         data);
                   }),
                   popup);
  // The page names the place when the menu belongs to what has the focus (a key opened it): the
  // pointer may be anywhere by then, or nowhere yet.
  if (anchor) {
    GtkWidget* view = GTK_WIDGET(core.view());
    // A zero width or height becomes 1. For example, an anchor {10, 20, 0, 16} gives the rectangle
    // {10, 20, 1, 16}. With these gravities the menu's top-left corner sits at the rectangle's
    // bottom-left, so the menu opens below the anchor, aligned to its left edge.
    const GdkRectangle rect{anchor->x, anchor->y, std::max(1, anchor->width),
                            std::max(1, anchor->height)};
    gtk_menu_popup_at_rect(GTK_MENU(popup->menu), gtk_widget_get_window(view), &rect,
                           GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST, core.last_input());
  } else {
    // Without an anchor, the menu opens at the pointer, and the last button press serves as its
    // triggering event.
    gtk_menu_popup_at_pointer(GTK_MENU(popup->menu), core.last_press());
  }
  if (!gtk_widget_get_visible(popup->menu)) {
    // Nothing to open at or no grab: answer as dismissed.
    answer_popup(popup);
    gtk_widget_destroy(popup->menu);
    delete popup;
  }
}

}  // namespace tasklark::shell::gtk
