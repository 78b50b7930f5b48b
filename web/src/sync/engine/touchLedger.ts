// When a share, leave, remove or stop sharing last touched each workspace id. A refresh or fetch notes
// the moment it asked; an answer about an id touched since (or still being touched) is older than what
// the user did and must neither drop nor bring back that workspace.

export class TouchLedger {
  private clock = 0;
  private readonly last = new Map<string, number>();
  private readonly busy = new Map<string, number>();

  mark(): number {
    return this.clock;
  }

  since(id: string, mark: number): boolean {
    return this.busy.has(id) || (this.last.get(id) ?? 0) > mark;
  }

  /** Runs the request with the id marked busy; touched when it starts and when it ends. */
  async around<T>(id: string, request: () => Promise<T>): Promise<T> {
    this.touch(id);
    this.busy.set(id, (this.busy.get(id) ?? 0) + 1);
    try {
      return await request();
    } finally {
      const left = (this.busy.get(id) ?? 1) - 1;
      if (left > 0) this.busy.set(id, left);
      else this.busy.delete(id);
      this.touch(id);
    }
  }

  private touch(id: string): void {
    this.clock += 1;
    this.last.set(id, this.clock);
  }
}
