import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import { workspaceAccent } from "../../appearance/workspaceColor";
import { currentWindow, emit } from "../../shell";
import { hasSmartFields, parseSmartInput } from "../../syntax/smartInput";
import { keyName } from "../../views/common/keyName";
import { TodoChips } from "../../views/todo/TodoChips";
import { QUICK_ADD_EVENT, type QuickAddPayload } from "./quickAddPayload";
import { QUICK_ADD_WINDOW_WIDTH } from "./quickAddWindowShell";
import { cycleQuickAddWorkspace, readQuickAddState, type QuickAddState } from "./quickAddState";

const KEY_CAP =
  "rounded-md border border-b-2 border-fg/10 bg-fg/5 px-1.5 py-0.5 font-sans text-[10px] text-zinc-400";

function hide() {
  void currentWindow()
    .hide()
    .catch(() => undefined);
}

export function QuickAddWindow() {
  const [state, setState] = useState<QuickAddState>(() => readQuickAddState());
  const [index, setIndex] = useState(state.currentWorkspaceIndex);
  const [text, setText] = useState("");
  const [added, setAdded] = useState(0);
  const [wide, setWide] = useState(() => window.innerWidth >= 380);
  const field = useRef<HTMLInputElement>(null);
  const content = useRef<HTMLDivElement>(null);

  const parsed = useMemo(() => parseSmartInput(text), [text]);
  const showChips = hasSmartFields(parsed);
  const workspace = state.workspaces[index];

  // On first draw and whenever the chips row comes or goes or the footer changes its layout.
  useLayoutEffect(() => {
    const height = Math.ceil(content.current?.getBoundingClientRect().height ?? 0);
    if (height > 0)
      void currentWindow()
        .setSize("logical", { width: QUICK_ADD_WINDOW_WIDTH, height })
        .catch(() => undefined);
  }, [showChips, wide]);

  useEffect(() => {
    field.current?.focus();
    const onResize = () => setWide(window.innerWidth >= 380);
    window.addEventListener("resize", onResize);
    let timer: ReturnType<typeof setTimeout> | undefined;
    const stopFocus = currentWindow().onFocusChanged((focused) => {
      if (!focused) {
        hide();
        return;
      }
      const next = readQuickAddState();
      setState(next);
      setIndex(next.currentWorkspaceIndex);
      setText("");
      setAdded(0);
      clearTimeout(timer);
      timer = setTimeout(() => field.current?.focus(), 0);
    });
    return () => {
      window.removeEventListener("resize", onResize);
      clearTimeout(timer);
      stopFocus();
    };
  }, []);

  const cycle = (step: 1 | -1) => setIndex((i) => cycleQuickAddWorkspace(i, step, state.workspaces.length));

  const submit = async (keepOpen: boolean) => {
    const trimmed = text.trim();
    if (trimmed === "" || !state.workspaces[index]) return;
    const payload: QuickAddPayload = { text: trimmed, workspaceIndex: index };
    await emit(QUICK_ADD_EVENT, payload);
    setText("");
    if (keepOpen) setAdded((n) => n + 1);
    else hide();
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Enter") {
      event.preventDefault();
      void submit(event.shiftKey).catch((error: unknown) => console.error(error));
    } else if (event.key === "Escape") {
      event.preventDefault();
      hide();
    } else if (keyName(event) === "Tab") {
      event.preventDefault();
      cycle(event.shiftKey ? -1 : 1);
    }
  };

  return (
    <div ref={content} class="quickadd-window p-3">
      <div
        class="quickadd-enter surface rounded-2xl p-3 text-zinc-100"
        style={{ "--accent": workspaceAccent(workspace?.color) }}
      >
        <div class="flex items-center gap-3">
          <div class="flex size-8 shrink-0 items-center justify-center rounded-xl bg-accent/15 text-accent">
            <svg width="16" height="16" viewBox="0 0 16 16" aria-hidden="true">
              <path d="M8 3v10M3 8h10" stroke="currentColor" stroke-width="2" stroke-linecap="round" />
            </svg>
          </div>
          <input
            ref={field}
            type="text"
            class="quickadd-input min-w-0 flex-1 bg-transparent text-sm text-zinc-100 outline-none placeholder:text-zinc-500"
            placeholder="Add a todo…"
            spellcheck={false}
            value={text}
            onInput={(event) => setText(event.currentTarget.value)}
            onKeyDown={onKeyDown}
          />
          {added > 0 && (
            <span key={added} class="added-flash shrink-0 text-xs font-semibold text-accent">
              Added ✓
            </span>
          )}
        </div>
        {showChips && (
          <div class="quickadd-chips mt-2 flex justify-start pl-11">
            <TodoChips
              tags={parsed.tags}
              priority={parsed.priority ?? undefined}
              recur={parsed.recur ?? undefined}
              done={false}
            />
          </div>
        )}
        <div class="mt-3 flex items-center gap-2 text-[11px] text-zinc-500">
          <button
            type="button"
            class="quickadd-workspace flex max-w-[45%] min-w-0 items-center gap-1.5 rounded-full bg-fg/6 px-2 py-0.5 text-zinc-300 hover:bg-fg/10"
            title="Switch workspace (Tab)"
            tabIndex={-1}
            onMouseDown={(event) => event.preventDefault()}
            onClick={() => cycle(1)}
          >
            <span class="size-2 shrink-0 rounded-full bg-accent" />
            <span class="truncate">{workspace?.name ?? "No workspace"}</span>
          </button>
          {wide && <span class="quickadd-tab-hint">Tab to switch</span>}
          {/* Each word in its own box: as bare text in a flex row its blanks would be dropped. */}
          <span class="quickadd-keys ml-auto flex shrink-0 items-center gap-1">
            <kbd class={KEY_CAP}>Enter</kbd>
            <span>add ·</span>
            <kbd class={KEY_CAP}>Shift+Enter</kbd>
            <span>add another</span>
          </span>
        </div>
      </div>
    </div>
  );
}
