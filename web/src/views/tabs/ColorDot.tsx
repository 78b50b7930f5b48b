import { workspaceColorVar } from "../../appearance";

/** A workspace's colour as a 6 px dot; nothing without a colour, or for a stored value that is none. */
export function ColorDot({ color }: { color: string | undefined }) {
  const fill = workspaceColorVar(color);
  if (fill === undefined) return null;
  return (
    <span class="color-dot size-1.5 shrink-0 rounded-full" style={{ backgroundColor: fill }} aria-hidden />
  );
}
