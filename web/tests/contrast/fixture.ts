// The to-do lists the contrast is measured over: every palette slot drawn as a tag, as the current
// tab and as the accent (one workspace per slot, one without a colour), priorities, a repeat rule,
// nested and done to-dos and an empty field showing its placeholder.
import { PALETTE } from "../../src/appearance/themes";
import { tagColor } from "../../src/syntax/tagColor";

const todo = (id: number, text: string, extra: Record<string, unknown> = {}) => ({
  id,
  text,
  done: false,
  subtodos: [],
  ...extra,
});

/** A tag name for each palette slot. */
export const TAGS = PALETTE.map((_, slot) => {
  for (let n = 0; ; n++) if (tagColor(`tag${n}`) === `var(--ws-${slot})`) return `tag${n}`;
});

export const CONTRAST_WORKSPACES = [
  {
    name: "Home",
    color: PALETTE[0],
    todos: [
      todo(1, "Water plants", { tags: TAGS.slice(0, 4), priority: 3, recur: "weekly" }),
      todo(2, "Call mum", {
        tags: TAGS.slice(4, 8),
        priority: 2,
        subtodos: [todo(3, "about Sunday", { priority: 1 }), todo(4, "flowers", { done: true })],
      }),
      todo(6, "Budget", { tags: TAGS.slice(8) }),
      todo(7, ""),
      todo(5, "Paid rent", { done: true, tags: [TAGS[0]], recur: "monthly" }),
    ],
  },
  ...PALETTE.slice(1).map((color, i) => ({ name: `Slot ${i + 1}`, color, todos: [] })),
  { name: "Plain", todos: [] },
];
