import { describe, expect, it } from "vitest";
import { createMemoryStorage } from "../../store";
import type { StorageLike } from "../../store";
import { SETTING_DEFAULTS, readSetting, readSettings, writeSetting } from "./settings";
import type { SettingName } from "./settings";

const names = Object.keys(SETTING_DEFAULTS) as SettingName[];
const keys = {
  multilineTodos: "multilineTodos",
  moveCompletedToBottom: "moveCompletedToBottom",
  removeEmptyTodos: "removeEmptyTodos",
  celebrations: "celebrations",
};

describe("readSetting", () => {
  it("takes the defaults from an empty profile", () => {
    expect(readSettings(createMemoryStorage())).toEqual({
      multilineTodos: false,
      moveCompletedToBottom: true,
      removeEmptyTodos: true,
      celebrations: true,
    });
  });

  it.each([
    ["true", true],
    ["false", false],
    [" false\n", false],
    ["", undefined],
    ["null", undefined],
    ["1", undefined],
    ["0", undefined],
    ['"false"', undefined],
    ["False", undefined],
    ["{", undefined],
    ["[false]", undefined],
  ])("stored %j → %s (undefined: the default)", (text, expected) => {
    for (const name of names) {
      const storage = createMemoryStorage([[keys[name], text]]);
      expect(readSetting(name, storage), name).toBe(expected ?? SETTING_DEFAULTS[name]);
    }
  });

  it("falls back to the default when storage cannot be read", () => {
    const broken: StorageLike = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {},
      removeItem: () => {},
    };
    expect(readSettings(broken)).toEqual(SETTING_DEFAULTS);
  });
});

describe("writeSetting", () => {
  it.each(names)("%s writes JSON that reads back", (name) => {
    const storage = createMemoryStorage();
    writeSetting(name, !SETTING_DEFAULTS[name], storage);
    expect(storage.entries.get(keys[name])).toBe(JSON.stringify(!SETTING_DEFAULTS[name]));
    expect(readSetting(name, storage)).toBe(!SETTING_DEFAULTS[name]);
  });

  it("does not throw when storage refuses the write", () => {
    const full: StorageLike = {
      getItem: () => null,
      setItem: () => {
        throw new DOMException("full", "QuotaExceededError");
      },
      removeItem: () => {},
    };
    expect(() => writeSetting("celebrations", false, full)).not.toThrow();
  });
});
