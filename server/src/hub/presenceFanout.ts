// At most one `presence` snapshot per workspace per interval: the first change goes out at once, the
// changes during the interval after it as one snapshot at its end, taken then. A member who moves a
// hundred times a second so costs the other members a few snapshots, not a hundred.

export class PresenceFanout {
  /** Workspaces inside their interval, with whom to tell at its end (undefined: nothing changed since). */
  private readonly waiting = new Map<string, { timer: NodeJS.Timeout; members?: readonly string[] }>();

  constructor(
    private readonly intervalMs: number,
    private readonly send: (workspace: string, members: readonly string[]) => void,
  ) {}

  /** The workspace's presence changed; `members` are whom to tell. */
  publish(workspace: string, members: readonly string[]): void {
    if (this.intervalMs === 0) return this.send(workspace, members);
    const waiting = this.waiting.get(workspace);
    if (waiting !== undefined) {
      waiting.members = members;
      return;
    }
    this.send(workspace, members);
    this.wait(workspace);
  }

  close(): void {
    for (const { timer } of this.waiting.values()) clearTimeout(timer);
    this.waiting.clear();
  }

  private wait(workspace: string): void {
    const timer = setTimeout(() => {
      const members = this.waiting.get(workspace)?.members;
      this.waiting.delete(workspace);
      if (members === undefined) return;
      this.send(workspace, members);
      this.wait(workspace);
    }, this.intervalMs);
    timer.unref();
    this.waiting.set(workspace, { timer });
  }
}
