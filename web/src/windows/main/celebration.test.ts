import { describe, expect, it } from "vitest";
import { CHEER_TEXTS, pickCheer, shouldCelebrate } from "./celebration";

const at = (viewKey: number, done: number, total: number) => ({ viewKey, done, total });

describe("the all-done celebration", () => {
  it.each([
    ["ticking the last open to-do", at(0, 2, 3), at(0, 3, 3), true, true],
    ["with celebrations off", at(0, 2, 3), at(0, 3, 3), false, false],
    ["the first observation", null, at(0, 3, 3), true, false],
    ["switching to a view that is all done", at(0, 2, 3), at(1, 4, 4), true, false],
    ["switching from Show all", at(-1, 1, 5), at(0, 2, 2), true, false],
    ["deleting the last open to-do", at(0, 2, 3), at(0, 2, 2), true, false],
    ["an empty view", at(0, 0, 1), at(0, 0, 0), true, false],
    ["unticking", at(0, 3, 3), at(0, 2, 3), true, false],
    ["adding a done to-do to an all-done list", at(0, 3, 3), at(0, 4, 4), true, false],
    ["ticking the last two at once (a parent with its child)", at(0, 1, 3), at(0, 3, 3), true, true],
  ])("%s", (_, previous, next, celebrations, expected) => {
    expect(shouldCelebrate(previous, next, celebrations)).toBe(expected);
  });

  it.each([
    [0, CHEER_TEXTS[0]],
    [0.17, CHEER_TEXTS[1]],
    [0.5, CHEER_TEXTS[3]],
    [0.9999, CHEER_TEXTS[5]],
  ])("the cheer for %d", (random, text) => {
    expect(pickCheer(random)).toBe(text);
  });
});
