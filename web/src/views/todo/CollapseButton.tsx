import { Icon } from "../common/icons";
import { itemControl } from "./itemControl";
import { memo } from "../common/memo";

export interface CollapseButtonProps {
  readonly collapsed: boolean;
  /** Only while collapsed: done and total over the whole subtree. */
  readonly progress: { readonly done: number; readonly total: number } | null;
}

/** Hides or shows a to-do's sub-to-dos; while they are hidden it counts how many are done. */
export const CollapseButton = memo(
  function CollapseButton({ collapsed, progress }: CollapseButtonProps) {
    return (
      <button
        type="button"
        class="collapse-btn mt-1.5 inline-flex h-6 shrink-0 items-center gap-0.5 rounded-md px-0.5 text-zinc-500 hover:bg-fg/6 hover:text-zinc-200"
        title={collapsed ? "Expand subtodos" : "Collapse subtodos"}
        tabIndex={-1}
        {...itemControl("collapse")}
      >
        {progress && (
          <span class={`text-[11px] tabular-nums ${progress.done === progress.total ? "text-accent" : ""}`}>
            {progress.done}/{progress.total}
          </span>
        )}
        <TurningChevron open={!collapsed} />
      </button>
    );
  },
  (a, b) =>
    a.collapsed === b.collapsed &&
    a.progress?.done === b.progress?.done &&
    a.progress?.total === b.progress?.total,
);

/** An 18 px chevron that points down while open and right while closed. */
export function TurningChevron({ open }: { readonly open: boolean }) {
  return (
    <span
      class="inline-flex"
      style={{
        transform: open ? "rotate(0deg)" : "rotate(-90deg)",
        transition: "transform 0.3s var(--ease-spring)",
      }}
    >
      <Icon name="chevronDown" size={18} />
    </span>
  );
}
