// The four switches of the options menu, each a JSON boolean under its own key. A stored value that is
// not exactly true or false (edited by hand, or left by an older build) reads as the default.

import { useCallback, useState } from "preact/hooks";
import {
  CELEBRATIONS_KEY,
  MOVE_COMPLETED_TO_BOTTOM_KEY,
  MULTILINE_TODOS_KEY,
  REMOVE_EMPTY_TODOS_KEY,
  defaultStorage,
} from "../../store";
import type { StorageLike } from "../../store";

export interface StoredSettings {
  readonly multilineTodos: boolean;
  readonly moveCompletedToBottom: boolean;
  readonly removeEmptyTodos: boolean;
  readonly celebrations: boolean;
}

export type SettingName = keyof StoredSettings;

export const SETTING_KEYS: Readonly<Record<SettingName, string>> = {
  multilineTodos: MULTILINE_TODOS_KEY,
  moveCompletedToBottom: MOVE_COMPLETED_TO_BOTTOM_KEY,
  removeEmptyTodos: REMOVE_EMPTY_TODOS_KEY,
  celebrations: CELEBRATIONS_KEY,
};

export const SETTING_DEFAULTS: StoredSettings = {
  multilineTodos: false,
  moveCompletedToBottom: true,
  removeEmptyTodos: true,
  celebrations: true,
};

const NAMES = Object.keys(SETTING_KEYS) as SettingName[];

export function readSetting(name: SettingName, storage: StorageLike = defaultStorage()): boolean {
  let text: string | null;
  try {
    text = storage.getItem(SETTING_KEYS[name]);
  } catch {
    text = null;
  }
  // JSON allows blanks around a value.
  const trimmed = text?.trim();
  return trimmed === "true" ? true : trimmed === "false" ? false : SETTING_DEFAULTS[name];
}

export function readSettings(storage: StorageLike = defaultStorage()): StoredSettings {
  return Object.fromEntries(
    NAMES.map((name) => [name, readSetting(name, storage)]),
  ) as unknown as StoredSettings;
}

/** Written at once. A storage that refuses the write keeps the switch as flipped for this run. */
export function writeSetting(
  name: SettingName,
  value: boolean,
  storage: StorageLike = defaultStorage(),
): void {
  try {
    storage.setItem(SETTING_KEYS[name], JSON.stringify(value));
  } catch {
    // The menu already shows the new state; nothing else depends on the write.
  }
}

/** The settings read once when the view mounts, and a flip that writes the key at once. */
export function useStoredSettings(
  storage?: StorageLike,
): readonly [StoredSettings, (name: SettingName) => void] {
  const [settings, setSettings] = useState(() => readSettings(storage));
  const toggle = useCallback(
    (name: SettingName) =>
      setSettings((current) => {
        const next = { ...current, [name]: !current[name] };
        writeSetting(name, next[name], storage);
        return next;
      }),
    [storage],
  );
  return [settings, toggle] as const;
}
