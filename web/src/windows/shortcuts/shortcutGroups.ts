// The help table of the keyboard-shortcuts window. Display text only: the keys are handled elsewhere.

export interface ShortcutItem {
  readonly keys: readonly string[];
  readonly description: string;
  /** Shows the quick-add accelerator in place of the empty `keys`. */
  readonly quickAdd?: true;
}

export interface ShortcutGroup {
  readonly category: string;
  readonly items: readonly ShortcutItem[];
}

export const SHORTCUT_GROUPS: readonly ShortcutGroup[] = [
  {
    category: "Todos",
    items: [
      { keys: ["Enter"], description: "Add todo below" },
      { keys: ["Shift", "Enter"], description: "Add todo one level up" },
      { keys: ["Ctrl", "Enter"], description: "Add subtodo" },
      { keys: ["Ctrl", "Shift", "Enter"], description: "Add todo at end of list" },
      { keys: ["Esc"], description: "Delete empty todo" },
      { keys: ["Backspace"], description: "Delete empty todo (no children)" },
      { keys: ["Ctrl", "Del"], description: "Delete todo and its children" },
      { keys: ["Ctrl", "Z"], description: "Undo" },
      { keys: ["Ctrl", "Y"], description: "Redo" },
      { keys: ["Ctrl", "F"], description: "Search todos" },
      { keys: [], description: "Quick add from anywhere", quickAdd: true },
    ],
  },
  {
    category: "Smart input (type in a todo)",
    items: [
      { keys: ["#tag"], description: "Add a tag" },
      { keys: ["!", "!!", "!!!"], description: "Low, medium, high priority" },
      { keys: ["@daily"], description: "Repeat (also @weekdays, @weekly, @monthly, @monday…)" },
    ],
  },
  {
    category: "Workspaces",
    items: [
      { keys: ["Ctrl", "Tab"], description: "Next workspace" },
      { keys: ["Ctrl", "Shift", "Tab"], description: "Previous workspace" },
      { keys: ["Ctrl", "1–9"], description: "Jump to workspace by number" },
    ],
  },
  {
    category: "Editing",
    items: [
      { keys: ["Ctrl", "E"], description: "Toggle edit mode (drag to reorder)" },
      { keys: ["F1"], description: "Show keyboard shortcuts" },
    ],
  },
];
