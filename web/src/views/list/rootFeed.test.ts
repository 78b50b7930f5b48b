import { describe, expect, it, vi } from "vitest";
import { todo } from "../../store/testSupport";
import type { Todo } from "../../store/types";
import { RootFeed } from "./rootFeed";

const [one, two, three, nine] = [todo(1), todo(2), todo(3), todo(9, { done: true })];
const open = [one, two, three];
const done = [nine];
const LAYOUT = "1,2,3,9x,";

/** A feed that has drawn `open` and `done`, with a block listening for each to-do. */
function drawnFeed() {
  const feed = new RootFeed();
  feed.take([open, done], LAYOUT);
  const told = new Map([1, 2, 3, 9].map((id) => [id, vi.fn()]));
  const stops = new Map([...told].map(([id, redraw]) => [id, feed.listen(id, redraw)]));
  return { feed, told, stops };
}

const toldIds = (told: Map<number, () => void>) =>
  [...told].filter(([, redraw]) => vi.mocked(redraw).mock.calls.length > 0).map(([id]) => id);

describe("RootFeed", () => {
  it("keeps the drawn groups through a change within the blocks, and tells only the changed ones", () => {
    const { feed, told } = drawnFeed();
    const edited = todo(2, { text: "typed" });
    expect(feed.take([[one, edited, three], done], LAYOUT)[0]).toBe(open);
    expect(feed.take([[one, edited, three], done], LAYOUT)[0]).toBe(open);
    expect(toldIds(told)).toEqual([]);
    feed.flush();
    // Told once, though the same copy came twice.
    expect(toldIds(told)).toEqual([2]);
    expect(told.get(2)).toHaveBeenCalledTimes(1);
    expect([feed.latest(two), feed.latest(one)]).toEqual([edited, one]);
  });

  it.each<[string, Todo[][], string]>([
    ["a reorder", [[two, one, three], done], "2,1,3,9x,"],
    ["a to-do added", [[...open, todo(4)], done], "1,2,3,4,9x,"],
    [
      "a to-do moving to the Completed group",
      [
        [one, two],
        [todo(3, { done: true }), nine],
      ],
      "1,2,3x,9x,",
    ],
    // A move inside a block: the animation measures it with every block drawn.
    ["a change of the layout within a block", [open, done], "1[2,],3,9x,"],
  ])("draws the new groups after %s, and forgets the copies it held", (_name, next, layout) => {
    const { feed, told } = drawnFeed();
    feed.take([[one, todo(2, { text: "typed" }), three], done], LAYOUT);
    expect(feed.take(next, layout)).toBe(next);
    feed.flush();
    expect(toldIds(told)).toEqual([]);
    expect(feed.latest(two)).toBe(two);
  });

  it("hands a copy to a block drawn later, and tells no block that stopped listening", () => {
    const { feed, told, stops } = drawnFeed();
    stops.get(1)?.();
    const edited = todo(1, { text: "typed" });
    feed.take([[edited, two, three], done], LAYOUT);
    feed.flush();
    expect(toldIds(told)).toEqual([]);
    expect(feed.latest(one)).toBe(edited);
  });
});
