/** The id of the to-do the target belongs to (the `data-id` of it or the nearest block above), or null. */
export function todoIdOf(target: EventTarget | null): number | null {
  if (!(target instanceof Element)) return null;
  const raw = target.closest("[data-id]")?.getAttribute("data-id");
  if (raw === null || raw === undefined || raw.trim() === "") return null;
  const id = Number(raw);
  return Number.isFinite(id) ? id : null;
}
