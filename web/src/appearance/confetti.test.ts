import { describe, expect, it } from "vitest";
import { burstPieces, CONFETTI_COLORS, rainPieces } from "./confetti";

/** A fixed sequence, so every random draw is known. */
function sequence(...values: number[]) {
  let i = 0;
  return () => values[i++ % values.length] as number;
}

describe("burstPieces", () => {
  it("uses the accent for every third piece and cycles the colours otherwise", () => {
    const pieces = burstPieces({ x: 10, y: 20 }, "#2dd4bf", 14, sequence(0.3));
    expect(pieces.map((p) => p.piece.color)).toEqual(
      Array.from({ length: 14 }, (_, i) => (i % 3 === 0 ? "#2dd4bf" : CONFETTI_COLORS[i % 6])),
    );
    expect(pieces.every((p) => p.x === 10 && p.y === 20)).toBe(true);
  });

  it("spreads the pieces around the centre and lets them fall", () => {
    // angle, distance, side, pill, duration — all draws 0 except pill.
    const [first] = burstPieces({ x: 0, y: 0 }, "red", 4, sequence(0, 0, 0, 0.5, 0));
    expect(first?.piece).toMatchObject({ width: 3, height: 3, pill: true, duration: 520 });
    expect(first?.piece.keyframes).toEqual([
      { transform: "translate(-50%, -50%) scale(0.4)", opacity: 1 },
      { offset: 0.55, transform: "translate(calc(-50% + 16px), calc(-50% + 0px)) scale(1)", opacity: 1 },
      { transform: "translate(calc(-50% + 18.4px), calc(-50% + 10px)) scale(0.6)", opacity: 0 },
    ]);
  });

  it("keeps sizes, times and shapes within their ranges", () => {
    for (const { piece } of burstPieces({ x: 0, y: 0 }, "red", 14, sequence(0.999, 0.41, 0.4))) {
      expect(piece.width).toBeGreaterThanOrEqual(3);
      expect(piece.width).toBeLessThan(6);
      expect(piece.duration).toBeGreaterThanOrEqual(520);
      expect(piece.duration).toBeLessThan(780);
    }
  });
});

describe("rainPieces", () => {
  it("makes every fifth piece a pill and cycles the six colours in order", () => {
    const pieces = rainPieces({ width: 400, height: 500 }, 70, Math.random);
    expect(pieces).toHaveLength(70);
    pieces.forEach(({ piece }, r) => {
      expect(piece.pill).toBe(r % 5 === 0);
      expect(piece.color).toBe(CONFETTI_COLORS[r % 6]);
    });
  });

  it("starts above the window and falls by part of its height", () => {
    // x, drift, spin, fall, width, height, duration, delay
    const [piece] = rainPieces({ width: 400, height: 500 }, 1, sequence(0.5, 1, 0, 0, 0, 0, 0, 1));
    expect(piece).toMatchObject({ x: 200, y: -12 });
    expect(piece?.piece).toMatchObject({ width: 5, height: 8, duration: 1400, delay: 350 });
    expect(piece?.piece.keyframes).toEqual([
      { transform: "translate(0px, 0px) rotate(0deg)", opacity: 1 },
      { offset: 0.6, transform: "translate(24px, 165px) rotate(-180deg)", opacity: 1 },
      { transform: "translate(40px, 300px) rotate(-360deg)", opacity: 0 },
    ]);
  });
});
