// The benchmarks' to-do lists: roots of five to-dos each (a root, three children, one grandchild), as
// the page's typing benchmark has them, and a data seed that puts one into the program at start.
import fs from "node:fs";
import path from "node:path";

export function benchTodos(total) {
  const roots = [];
  for (let r = 0; roots.length * 5 < total; r += 1) {
    const id = (r + 1) * 10;
    const todo = (n, text, extra = {}) => ({ id: id + n, text, done: false, subtodos: [], ...extra });
    roots.push(
      todo(0, `root ${r} #tag`, {
        tags: ["tag"],
        priority: 2,
        subtodos: [
          todo(1, `child ${r}.1`, { subtodos: [todo(4, `grandchild ${r}`)] }),
          todo(2, `child ${r}.2`),
          todo(3, `child ${r}.3`, { done: r % 2 === 0 }),
        ],
      }),
    );
  }
  return roots;
}

/**
 * A list as big as the users' lists that met the storage faults: `benchTodos` with each text but the
 * first root's longer (7.8 MB for 60,000 to-dos); answers its JSON text.
 */
export function bigListText(count) {
  const padded = (todo) => ({
    ...todo,
    text: todo.id === 10 ? todo.text : `${todo.text} ${"-".repeat(62)}`,
    subtodos: todo.subtodos.map(padded),
  });
  return JSON.stringify([{ name: "TODO", todos: benchTodos(count).map(padded) }]);
}

/** The grandchild of the middle root, as the page's typing benchmark types into. */
export const typedId = (roots) => (Math.floor(roots.length / 2) + 1) * 10 + 4;

/**
 * Writes <folder>/data/com.velmora.tasklark/page-store/workspaces, the host's copy of the to-do list,
 * which the program puts into local storage at start (<folder>/data is an XDG_DATA_HOME); answers the
 * list's JSON text.
 */
export function writeDataSeed(count, folder) {
  const text = JSON.stringify([{ name: "TODO", todos: benchTodos(count) }]);
  const store = path.join(folder, "data/com.velmora.tasklark/page-store");
  fs.mkdirSync(store, { recursive: true });
  fs.writeFileSync(path.join(store, "workspaces"), text);
  return text;
}
