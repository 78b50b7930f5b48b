import { describe, expect, it } from "vitest";
import { hasSmartFields, parseSmartInput } from "./smartInput";

describe("parseSmartInput", () => {
  it.each([
    ["Call mum #family !! @Sunday", "Call mum", ["family"], 2, "sun"],
    ["Buy milk #Shop #shop !! @Weekly", "Buy milk", ["Shop"], 2, "weekly"],
    ["a ! b !!! c", "a b c", [], 3, null],
    ["x @daily @fri", "x", [], null, "fri"],
    ["wake @EVERYDAY", "wake", [], null, "daily"],
    ["#a #b #A", "", ["a", "b"], null, null],
    ["#tag !", "", ["tag"], 1, null],
  ] as const)("%j", (input, text, tags, priority, recur) => {
    expect(parseSmartInput(input)).toEqual({ text, tags, priority, recur });
  });

  it.each([
    ["#1"],
    ["#2024"],
    ["#a.b"],
    ["#_x"],
    ["#"],
    ["!!!!"],
    ["!?"],
    ["@home"],
    ["@"],
    ["@mon1"],
    ["@constructor"],
    ["@__proto__"],
    ["@toString"],
    ["@hasOwnProperty"],
    ["@Ｍon"],
    ["a#tag"],
    ["#tag."],
  ])("%j stays ordinary text", (word) => {
    expect(parseSmartInput(`see ${word} now`)).toEqual({
      text: `see ${word} now`,
      tags: [],
      priority: null,
      recur: null,
    });
  });

  it.each([
    ["#über", "über"],
    ["#日本語", "日本語"],
    ["#Ωmega_2-b", "Ωmega_2-b"],
    ["#a٣", "a٣"],
    ["#x½", "x½"],
    ["#𝒜bc", "𝒜bc"],
  ])("Unicode tag %j", (word, name) => {
    expect(parseSmartInput(`t ${word}`)).toMatchObject({ text: "t", tags: [name] });
  });

  it.each([
    ["token between two spaces", "a #t b", "a b"],
    ["tokens next to line breaks", "a\n#t\nb", "a b"],
    ["lone line break stays", "a\nb #t", "a\nb"],
    ["lone tab stays", "a\tb", "a\tb"],
    ["long runs collapse", "a  \t b", "a b"],
    ["ends trimmed", " \n a b #t \t", "a b"],
    ["no-break space is white space", "a\u00a0#t\u00a0b", "a b"],
    ["ideographic space splits words", "a\u3000#t", "a"],
    ["next line splits words", "a\u0085!!", "a"],
    ["line separator splits words", "#t\u2028b", "b"],
    ["only tokens", "#a !! @daily", ""],
    ["empty", "", ""],
  ])("white space: %s", (_name, input, text) => {
    expect(parseSmartInput(input).text).toBe(text);
  });
});

describe("hasSmartFields", () => {
  it.each([
    ["plain", false],
    ["#t", true],
    ["!", true],
    ["@weekly", true],
    ["@home !!!!", false],
  ])("%j → %s", (input, expected) => {
    expect(hasSmartFields(parseSmartInput(input))).toBe(expected);
  });
});
