import { describe, expect, it } from "vitest";
import type { VNode } from "preact";
import { AvatarStack } from "./AvatarStack";

const people = (count: number) =>
  Array.from({ length: count }, (_, i) => ({
    id: `user-${i}`,
    name: `Person ${String.fromCharCode(65 + i)}`,
  }));

type Props = { class?: string; title?: string; style?: Record<string, string>; children?: unknown };

/** The stack's elements as drawn: its own props and its children's classes, colours and texts. */
function render(count: number, max?: number) {
  const node = AvatarStack({ people: people(count), title: "Here", max }) as VNode<Props> | null;
  if (!node) return null;
  const children = (node.props.children as unknown[]).flat().filter(Boolean) as VNode<Props>[];
  return {
    class: node.props.class,
    title: node.props.title,
    chips: children.map((child) => ({
      class: child.props.class,
      person: child.props.style?.["--person"],
      text: [child.props.children].flat().join(""),
    })),
  };
}

describe("AvatarStack", () => {
  it("draws nothing for nobody", () => {
    expect(render(0)).toBeNull();
  });

  it.each([
    [1, ["PA"]],
    [3, ["PA", "PB", "PC"]],
    [4, ["PA", "PB", "+2"]],
    [5, ["PA", "PB", "+3"]],
  ])("with %d people shows %j", (count, texts) => {
    const stack = render(count);
    expect(stack?.class).toContain("presence");
    expect(stack?.title).toBe("Here");
    expect(stack?.chips.map((chip) => chip.text)).toEqual(texts);
  });

  it("colours each avatar by its person and marks the overflow chip", () => {
    const stack = render(5);
    expect(stack?.chips).toEqual([
      { class: "presence-avatar", person: "var(--ws-10)", text: "PA" },
      { class: "presence-avatar", person: "var(--ws-9)", text: "PB" },
      { class: "presence-avatar presence-more", person: undefined, text: "+3" },
    ]);
  });

  it("honours another maximum", () => {
    expect(render(5, 5)?.chips).toHaveLength(5);
    expect(render(6, 5)?.chips.at(-1)?.text).toBe("+2");
  });
});
