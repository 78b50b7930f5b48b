import { expect, test } from "@playwright/test";
import { startMain, todo, waitShown } from "./main-helpers";

const TWO_WORKSPACES = {
  workspaces: [
    {
      name: "Home",
      todos: [
        todo(1, "Buy milk", { tags: ["shop"], priority: 2 }),
        todo(2, "Call mum", {
          subtodos: [todo(21, "Ask about the garden"), todo(22, "Birthday plans", { tags: ["family"] })],
        }),
        todo(3, "Water the plants", { done: true }),
      ],
    },
    {
      name: "Work",
      todos: [todo(4, "Write the release notes"), todo(5, "Plan the sprint", { tags: ["team"] })],
      color: "#818cf8",
    },
  ],
  currentWorkspaceIndex: 0,
};

test("the expanded window with a search open, and the collapsed pill", async ({ page }, info) => {
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await startMain(page, { storage: TWO_WORKSPACES });
  await waitShown(page);
  await expect(page.locator(".todo-item")).toHaveCount(4);
  await page.keyboard.press("Control+f");
  await expect(page.getByRole("searchbox")).toBeFocused();
  await page.keyboard.type("milk");
  await expect(page.getByText("1 match")).toBeVisible();
  await page.screenshot({ path: info.outputPath("main-expanded-search.png") });

  await page.keyboard.press("Escape");
  await page.locator('.tab[data-ws-index="1"]').click();
  await expect(page.locator('.todo-item[data-id="4"] :is(input, textarea)')).toHaveValue(
    "Write the release notes",
  );
  await page.screenshot({ path: info.outputPath("main-expanded-work.png") });

  await page.getByTestId("title-bar").dblclick({ position: { x: 200, y: 15 } });
  await expect(page.locator(".todo-item")).toHaveCount(0);
  await page.setViewportSize({ width: 62, height: 30 });
  await page.screenshot({ path: info.outputPath("main-collapsed.png") });
  expect(errors).toEqual([]);
});
