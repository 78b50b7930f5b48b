import { useTabWrap } from "../../views/common/useTabWrap";
import { useLayoutEffect, useRef, useState } from "preact/hooks";
import { applyTheme, storedThemeId } from "../../appearance/applyTheme";
import { applyDensity, readDensity, type DensityLevel } from "../../appearance/density";
import { findTheme, THEMES } from "../../appearance/themes";
import { currentWindow } from "../../shell";
import { DensityControl } from "./DensityControl";
import { PaletteIcon } from "./icons";
import { ThemeCard } from "./ThemeCard";
import { storeDensity, storePreview, storeTheme } from "./themeChoices";
import { THEMES_WINDOW_WIDTH } from "./themesWindowShell";

function hide() {
  storePreview(null);
  void currentWindow().hide();
}

/** Pressing and dragging here moves the window. */
function startWindowDrag(event: MouseEvent) {
  if (event.button === 0) void currentWindow().startDragging();
}

export function ThemesWindow() {
  useTabWrap();
  const [selected, setSelected] = useState(storedThemeId);
  const [density, setDensity] = useState(readDensity);
  const panel = useRef<HTMLDivElement>(null);

  // Fitted once, before the first paint, so the window never shows at its created height.
  useLayoutEffect(() => {
    const height = Math.ceil(panel.current?.getBoundingClientRect().height ?? 0);
    if (height > 0) void currentWindow().setSize("logical", { width: THEMES_WINDOW_WIDTH, height });
  }, []);

  // From the first draw: the page may already be on screen, and Escape or a focus loss must hide it.
  useLayoutEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      hide();
    };
    window.addEventListener("keydown", onKey);
    const stopFocus = currentWindow().onFocusChanged((focused) => {
      if (!focused) hide();
    });
    return () => {
      window.removeEventListener("keydown", onKey);
      stopFocus();
    };
  }, []);

  const select = (id: string) => {
    storeTheme(id);
    setSelected(id);
    applyTheme(findTheme(id));
  };
  const changeDensity = (level: DensityLevel) => {
    storeDensity(level);
    setDensity(level);
    applyDensity(level);
  };

  return (
    <div
      ref={panel}
      class="themes-window overflow-hidden rounded-2xl border border-fg/8 bg-zinc-900 p-4 text-zinc-100"
    >
      <div class="mb-3 flex items-center select-none" onMouseDown={startWindowDrag}>
        <div class="flex h-9 w-9 shrink-0 items-center justify-center rounded-xl border border-accent/25 bg-accent/15 text-accent">
          <PaletteIcon size={18} />
        </div>
        <div class="ml-3 min-w-0">
          <div class="text-sm font-semibold text-zinc-50">Themes</div>
          <div class="text-[11px] text-zinc-500">Hover to preview, click to keep</div>
        </div>
        <kbd class="ml-auto rounded-md border border-b-2 border-fg/10 bg-fg/5 px-1.5 py-0.5 font-sans text-[10px] text-zinc-500">
          Esc to close
        </kbd>
      </div>
      <div
        class="grid grid-cols-3 gap-2 p-0.5"
        onMouseLeave={() => storePreview(null)}
        onFocusOut={(event) => {
          // The keys took the focus on past the cards: no card is shown any more.
          const next = event.relatedTarget;
          if (!(next instanceof Node && event.currentTarget.contains(next))) storePreview(null);
        }}
      >
        {THEMES.map((theme) => (
          <ThemeCard
            key={theme.id}
            theme={theme}
            active={theme.id === selected}
            onSelect={select}
            onPreview={storePreview}
          />
        ))}
      </div>
      <DensityControl density={density} onChange={changeDensity} />
    </div>
  );
}
