# Sourced inside the virtual display by the end-to-end scripts (after wait.sh): the main window's
# title bar as a user reaches it. Needs xdotool, import and convert.

# The amber "Update" pill (rgb 251 191 36) is drawn in the title bar of the window; the crop is kept
# in the folder.
update_pill_shown() { # window, folder
  import -window "$1" -crop 400x30+0+0 "$2/titlebar.png" 2>/dev/null &&
    convert "$2/titlebar.png" -format %c histogram:info:- | grep -qi "#FBBF24"
}

# Opens the title-bar menu with a right-click and waits for its window. Its entries the keyboard
# reaches, from the first Down: Hide, Pin to top, Collapse, Reset window position, Check for
# updates, Update application (only while enabled), Changelog, Autostart, Exit.
open_title_menu() { # window
  visible_windows() { xdotool search --onlyvisible --name "" 2>/dev/null | wc -l; }
  local before
  before=$(visible_windows)
  xdotool mousemove --window "$1" 120 14 click 3
  menu_open() { (($(visible_windows) > $1)); }
  wait_until 10 menu_open "$before"
}
