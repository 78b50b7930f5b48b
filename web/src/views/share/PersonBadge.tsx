import { twoInitials } from "./shareModel";

/** A round badge with a person's initials, in the accent colour. */
export function PersonBadge({ name }: { readonly name: string }) {
  return (
    <span
      class="person-badge inline-flex size-6 shrink-0 items-center justify-center rounded-full bg-accent/15 text-[10px] font-bold text-accent"
      aria-hidden="true"
    >
      {twoInitials(name) || "?"}
    </span>
  );
}
