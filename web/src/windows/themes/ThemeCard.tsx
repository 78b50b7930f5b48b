import type { Theme } from "../../appearance/themes";
import { fontStackFor, usesGenericFonts } from "../../appearance/fontStacks";
import { TickIcon } from "./icons";

const SWATCH_SLOTS = [0, 2, 4, 7, 9, 11] as const;

/** A theme drawn in its own colours, whatever theme is applied. */
export function ThemeCard({
  theme,
  active,
  onSelect,
  onPreview,
}: {
  theme: Theme;
  active: boolean;
  onSelect: (id: string) => void;
  onPreview: (id: string) => void;
}) {
  const [, step100, , , , step500, , , , step900, step950] = theme.neutrals;
  return (
    <button
      type="button"
      class={`theme-card relative rounded-xl p-1.5 text-left transition-transform duration-300 ease-bounce hover:scale-[1.04] active:scale-[0.97] ${
        active ? "ring-2 ring-accent" : "ring-1 ring-fg/10"
      }`}
      style={{
        backgroundColor: step950,
        fontFamily: theme.font && fontStackFor(theme.font, usesGenericFonts()),
      }}
      data-theme-id={theme.id}
      aria-pressed={active}
      onMouseEnter={() => onPreview(theme.id)}
      onFocusIn={() => onPreview(theme.id)}
      onClick={() => onSelect(theme.id)}
    >
      <div class="flex items-center gap-1.5 rounded-md px-1.5 py-1" style={{ backgroundColor: step900 }}>
        <span class="h-2.5 w-2.5 shrink-0 rounded-full" style={{ backgroundColor: theme.accent }} />
        <span class="h-1 flex-1 rounded-full opacity-60" style={{ backgroundColor: step500 }} />
      </div>
      <div class="mt-1.5 ml-0.5 flex gap-1">
        {SWATCH_SLOTS.map((slot) => (
          <span key={slot} class="h-2 w-2 rounded-full" style={{ backgroundColor: theme.palette[slot] }} />
        ))}
      </div>
      <div class="mt-1 ml-0.5 truncate text-[11px] font-semibold" style={{ color: step100 }}>
        {theme.name}
      </div>
      {active && (
        <span class="absolute top-1 right-1 flex h-3.5 w-3.5 items-center justify-center rounded-full bg-accent text-zinc-950">
          <TickIcon size={10} />
        </span>
      )}
    </button>
  );
}
