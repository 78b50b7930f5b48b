// Main-thread busy time of the page's renderer, read from a browser trace (devtools.timeline).

export interface TraceEvent {
  name: string;
  ph: string;
  ts: number;
  dur?: number;
  pid: number;
  tid: number;
  args?: { name?: string; data?: { type?: string } };
}

/** The renderer main thread's complete events, in time order (none without that thread). */
export function mainThreadEvents(trace: { traceEvents: TraceEvent[] }): TraceEvent[] {
  const events = trace.traceEvents;
  const main = events.find(
    (e) => e.ph === "M" && e.name === "thread_name" && e.args?.name === "CrRendererMain",
  );
  if (!main) return [];
  return events
    .filter((e) => e.pid === main.pid && e.tid === main.tid && e.ph === "X" && e.dur !== undefined)
    .sort((a, b) => a.ts - b.ts);
}

/** Milliseconds the events cover between `from` and `to` (µs), nested events counted once. */
export function busyBetween(events: readonly TraceEvent[], from = -Infinity, to = Infinity): number {
  let busy = 0;
  let reached = from;
  for (const e of events) {
    const start = Math.max(e.ts, reached);
    const end = Math.min(e.ts + (e.dur ?? 0), to);
    if (end > start) {
      busy += end - start;
      reached = end;
    }
  }
  return busy / 1000;
}
