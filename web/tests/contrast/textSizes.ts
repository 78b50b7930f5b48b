// What a smaller face or size shows first, measured in the main window's page (an expression, so the
// browser tests and the end-to-end test through the page probe run the same): the root and to-do
// font sizes, the drawn height of a tab's name, and each single-line card's check circle against the
// middle of its text line.

export interface TextSizes {
  readonly rootFont: string;
  readonly textFont: string;
  readonly sampleHeight: number;
  /** Circle centre below the text line's centre, px, per single-line card. */
  readonly offsets: readonly number[];
}

export const TEXT_SIZES_EXPRESSION = `(() => {
  const offsets = [...document.querySelectorAll(".todo-card")].flatMap((card) => {
    const check = card.querySelector(":scope > .check-btn .check")?.getBoundingClientRect();
    const field = card.querySelector(":scope > input.todo-text");
    if (!check || !(field instanceof HTMLInputElement)) return [];
    const box = field.getBoundingClientRect();
    const style = getComputedStyle(field);
    const top = box.top + parseFloat(style.paddingTop) + parseFloat(style.borderTopWidth);
    const inner = box.height - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
    return [Math.round((check.top + check.height / 2 - (top + inner / 2)) * 10) / 10];
  });
  const text = document.querySelector(".todo-text");
  const range = document.createRange();
  const name = document.querySelector(".tab span");
  if (name) range.selectNodeContents(name);
  return {
    sampleHeight: Math.round(range.getBoundingClientRect().height * 10) / 10,
    rootFont: getComputedStyle(document.documentElement).fontSize,
    textFont: text ? getComputedStyle(text).fontSize : "",
    offsets,
  };
})()`.replace(/\\n\\s*/g, " ");

/** What is wrong with `sizes` at a density level (0 or 4), against the first theme's drawn height. */
export function sizeProblems(
  theme: string,
  level: number,
  sizes: TextSizes,
  firstHeight: number,
  slack: number,
): string[] {
  const problems: string[] = [];
  if (sizes.rootFont !== "16px") problems.push(`${theme}: root font ${sizes.rootFont}`);
  if (sizes.textFont !== (level === 0 ? "14px" : "13px")) problems.push(`${theme}: text ${sizes.textFont}`);
  if (sizes.sampleHeight < firstHeight - 0.5)
    problems.push(
      `${theme}: a tab's name drawn ${sizes.sampleHeight} px high, ${firstHeight} px in the first theme`,
    );
  for (const offset of sizes.offsets)
    if (Math.abs(offset) > slack) problems.push(`${theme}: circle ${offset} px off the text line`);
  return problems;
}
