export interface EmptyText {
  readonly title: string;
  readonly subtitle: string;
}

export const EMPTY_LIST_TEXTS: readonly EmptyText[] = Object.freeze([
  { title: "A fresh start", subtitle: "What's the first thing on your mind?" },
  { title: "Nothing to do… yet", subtitle: "Enjoy it while it lasts." },
  { title: "Clear skies ahead", subtitle: "Add a todo whenever you're ready." },
  { title: "All quiet here", subtitle: "Perfect time to plan something fun." },
  { title: "Your list is empty", subtitle: "Which technically means you're winning." },
]);

export const SHOW_ALL_EMPTY_TEXT: EmptyText = {
  title: "No todos anywhere",
  subtitle: "Pick a workspace to start adding todos.",
};

/** One pair, uniformly at random. */
export function pickEmptyText(random: () => number = Math.random): EmptyText {
  const index = Math.min(Math.floor(random() * EMPTY_LIST_TEXTS.length), EMPTY_LIST_TEXTS.length - 1);
  return EMPTY_LIST_TEXTS[index] as EmptyText;
}
