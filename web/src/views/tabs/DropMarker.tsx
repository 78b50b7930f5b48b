/** The accent bar beside the element a dragged workspace will land next to. */
export function DropMarker({ side }: { side: "before" | "after" | null }) {
  if (!side) return null;
  return (
    <span
      class={`drop-marker pointer-events-none absolute inset-y-0 w-0.5 rounded-full bg-accent ${
        side === "before" ? "-left-[5px]" : "-right-[5px]"
      }`}
      data-side={side}
      aria-hidden
    />
  );
}
