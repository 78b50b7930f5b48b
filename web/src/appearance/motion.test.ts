import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { BOUNCE_EASING, SPRING_EASING } from "./motion";

const tokens = readFileSync(new URL("./tokens.css", import.meta.url), "utf8");

/** A token's default, from the root block (the utility bindings above it only refer to it). */
function token(name: string): string | undefined {
  const root = tokens.slice(tokens.indexOf(":root {"));
  return new RegExp(`${name}:\\s*([^;]+);`).exec(root)?.[1];
}

describe("easing curves", () => {
  it.each([
    ["--ease-spring", SPRING_EASING],
    ["--ease-bounce", BOUNCE_EASING],
  ])("the stylesheet's %s is the script's curve, text for text", (name, curve) => {
    expect(token(name)).toBe(curve);
  });

  it.each([
    ["spring", SPRING_EASING, 1.017],
    ["bounce", BOUNCE_EASING, 1.108],
  ])("the %s curve runs from 0 to 1 and peaks where it should", (_, curve, peak) => {
    const values = [...curve.matchAll(/(?:\(|, )([\d.]+)/g)].map((m) => Number(m[1]));
    expect(Math.max(...values)).toBe(peak);
    expect(values[0]).toBe(0);
    expect(values.at(-1)).toBe(1);
  });
});
