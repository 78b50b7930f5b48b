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

/**
 * A renderer main thread's complete events, in time order (none without such a thread). With several
 * pages open the trace holds a renderer for each: the one taken is the one that dispatched the most
 * keydowns, which is the page typed into.
 */
export function mainThreadEvents(trace: { traceEvents: TraceEvent[] }): TraceEvent[] {
  const events = trace.traceEvents;
  const mains = events.filter(
    (e) => e.ph === "M" && e.name === "thread_name" && e.args?.name === "CrRendererMain",
  );
  const ofThread = (main: TraceEvent) =>
    events
      .filter((e) => e.pid === main.pid && e.tid === main.tid && e.ph === "X" && e.dur !== undefined)
      .sort((a, b) => a.ts - b.ts);
  const keydowns = (list: readonly TraceEvent[]) =>
    list.filter((e) => e.name === "EventDispatch" && e.args?.data?.type === "keydown").length;
  let best: TraceEvent[] = [];
  for (const main of mains) {
    const list = ofThread(main);
    if (best.length === 0 || keydowns(list) > keydowns(best)) best = list;
  }
  return best;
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
