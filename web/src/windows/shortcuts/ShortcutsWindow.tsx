import { useTabWrap } from "../../views/common/useTabWrap";
import { useLayoutEffect, useRef, useState } from "preact/hooks";
import { currentWindow, listen } from "../../shell";
import { formatShortcut } from "../../views/common/formatShortcut";
import { storedQuickAddShortcut } from "../quickadd/quickAddShortcut";
import { SHORTCUT_GROUPS, type ShortcutItem } from "./shortcutGroups";
import { ACTIVE_SHORTCUT_EVENT, SHORTCUTS_WINDOW_WIDTH } from "./shortcutsWindowShell";

function hide() {
  void currentWindow()
    .hide()
    .catch(() => undefined);
}

function startWindowDrag(event: MouseEvent) {
  if (event.button === 0)
    void currentWindow()
      .startDragging()
      .catch(() => undefined);
}

function KeyboardIcon() {
  return (
    <svg width="18" height="18" viewBox="0 0 24 24" fill="none" aria-hidden="true">
      <rect x="2.5" y="6" width="19" height="12" rx="2.5" stroke="currentColor" stroke-width="1.8" />
      <path
        d="M6 10h.01M9.5 10h.01M13 10h.01M16.5 10h.01M6 13.5h.01M18 13.5h.01M9 14h6"
        stroke="currentColor"
        stroke-width="2"
        stroke-linecap="round"
      />
    </svg>
  );
}

function KeyCap({ text }: { text: string }) {
  return (
    <kbd class="key-cap inline-flex h-[22px] min-w-[22px] items-center justify-center rounded-md border-b-[3px] border-zinc-950 bg-zinc-800 px-1.5 font-sans text-[10px] font-semibold text-zinc-200">
      {text}
    </kbd>
  );
}

/** The stored accelerator's caps, and whether the main page holds it (unknown until it says). */
interface QuickAddKeys {
  readonly keys: string[];
  readonly active: boolean;
}

function Row({ item, quickAdd }: { item: ShortcutItem; quickAdd: QuickAddKeys }) {
  const keys = item.quickAdd ? quickAdd.keys : item.keys;
  const dimmed = item.quickAdd === true && !quickAdd.active;
  return (
    <div class="shortcut-row flex items-center justify-between gap-3 px-3 py-1.5">
      <span class="text-xs text-zinc-300">{item.description}</span>
      <span
        class={`flex shrink-0 items-center gap-1 ${dimmed ? "opacity-50 line-through" : ""}`}
        data-inactive={dimmed ? "" : undefined}
      >
        {keys.map((key) => (
          <KeyCap key={key} text={key} />
        ))}
      </span>
    </div>
  );
}

export function ShortcutsWindow() {
  useTabWrap();
  const [shortcut, setShortcut] = useState(storedQuickAddShortcut);
  const [active, setActive] = useState<string | null | undefined>(undefined);
  const panel = useRef<HTMLDivElement>(null);

  useLayoutEffect(() => {
    const height = Math.ceil(panel.current?.getBoundingClientRect().height ?? 0);
    if (height > 0)
      void currentWindow()
        .setSize("logical", { width: SHORTCUTS_WINDOW_WIDTH, height })
        .catch(() => undefined);
  }, []);

  // From the first draw: the page may already be on screen, and its keys must work at once.
  useLayoutEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" && event.key !== "F1") return;
      event.preventDefault();
      hide();
    };
    window.addEventListener("keydown", onKey);
    const stopActive = listen<{ shortcut?: unknown }>(ACTIVE_SHORTCUT_EVENT, (payload) => {
      const held = payload?.shortcut;
      setActive(typeof held === "string" ? held : null);
    });
    const stopFocus = currentWindow().onFocusChanged((focused) => {
      if (focused) setShortcut(storedQuickAddShortcut());
      else hide();
    });
    return () => {
      window.removeEventListener("keydown", onKey);
      stopActive();
      stopFocus();
    };
  }, []);

  const quickAdd: QuickAddKeys = {
    keys: formatShortcut(shortcut),
    active: active === undefined || active === shortcut,
  };

  return (
    <div ref={panel} class="shortcuts-window rounded-2xl border border-fg/8 bg-zinc-900 p-5 text-zinc-100">
      <div class="mb-4 flex items-center select-none" data-drag-region onMouseDown={startWindowDrag}>
        <div class="flex items-center gap-3" data-drag-region>
          <div class="flex size-9 shrink-0 items-center justify-center rounded-xl border border-accent/25 bg-accent/15 text-accent">
            <KeyboardIcon />
          </div>
          <h1 class="text-sm font-semibold text-zinc-50" data-drag-region>
            Keyboard shortcuts
          </h1>
        </div>
        <span class="ml-auto text-[11px] text-zinc-500">Esc to close</span>
      </div>
      <div class="columns-2 gap-4">
        {SHORTCUT_GROUPS.map((group) => (
          <section key={group.category} class="shortcut-group mb-4 break-inside-avoid">
            <h2 class="mb-1.5 text-[10px] font-semibold tracking-wider text-zinc-500 uppercase">
              {group.category}
            </h2>
            <div class="divide-y divide-fg/5 rounded-xl bg-fg/4 ring-1 ring-fg/6">
              {group.items.map((item) => (
                <Row key={item.description} item={item} quickAdd={quickAdd} />
              ))}
            </div>
          </section>
        ))}
      </div>
    </div>
  );
}
