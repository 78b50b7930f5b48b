// Presence's `seq`: a hybrid logical clock packed in one number, the wall clock's ms times LOGICAL plus a
// counter. Each change ticks it; each message from another instance pulls it past that instance's
// clock. So seq rises across restarts and across instances, even when their wall clocks differ a little.

/** Ticks one millisecond may hold before the clock runs ahead of the wall; safe integers until 2255. */
export const LOGICAL = 1000;

export class HybridClock {
  private last: number;

  constructor(private readonly wall: () => number = Date.now) {
    this.last = wall() * LOGICAL;
  }

  get current(): number {
    return this.last;
  }

  /** A new seq, after every one this clock has made or seen. */
  tick(): number {
    this.last = Math.max(this.last + 1, this.wall() * LOGICAL);
    return this.last;
  }

  /** Another instance's seq was seen: what this clock makes next comes after it. */
  receive(seq: number): void {
    if (Number.isSafeInteger(seq) && seq > this.last) this.last = seq;
    this.tick();
  }
}
