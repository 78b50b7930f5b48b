import type { ComponentChildren } from "preact";

interface MenuRowProps {
  readonly onClick: () => void;
  readonly icon: ComponentChildren;
  readonly label: string;
  /** Given: the row carries a switch and reads as a check item. */
  readonly checked?: boolean;
  /** A hint at the right. */
  readonly shortcut?: string;
}

export function MenuRow({ onClick, icon, label, checked, shortcut }: MenuRowProps) {
  const isCheck = checked !== undefined;
  return (
    <button
      type="button"
      role={isCheck ? "menuitemcheckbox" : "menuitem"}
      aria-checked={isCheck ? checked : undefined}
      class="group flex h-8 w-full shrink-0 items-center gap-2.5 rounded-lg px-2.5 text-[13px] text-zinc-300 transition-colors duration-150 hover:bg-fg/6 hover:text-zinc-100 in-data-compact:h-7"
      onClick={onClick}
    >
      <span class="flex shrink-0 text-zinc-500 transition-colors duration-150 group-hover:text-zinc-300">
        {icon}
      </span>
      <span class="min-w-0 flex-1 truncate text-left">{label}</span>
      {(shortcut !== undefined || isCheck) && (
        <span class="flex shrink-0 items-center gap-2.5 pl-1.5">
          {shortcut !== undefined && <span class="menu-hint text-[10px] text-zinc-500">{shortcut}</span>}
          {isCheck && <span class={`switch${checked ? " is-on" : ""}`} aria-hidden />}
        </span>
      )}
    </button>
  );
}

export function MenuSeparator() {
  return <div role="separator" class="mx-2 my-1 h-px shrink-0 bg-fg/6 in-data-compact:my-0.5" />;
}
