export { MoreOptionsMenu } from "./MoreOptionsMenu";
export type { MoreOptionsMenuProps } from "./MoreOptionsMenu";
export { MenuRow, MenuSeparator } from "./MenuRow";
export { accountRow } from "./accountRow";
export {
  SETTING_DEFAULTS,
  SETTING_KEYS,
  readSetting,
  readSettings,
  useStoredSettings,
  writeSetting,
} from "./settings";
export type { SettingName, StoredSettings } from "./settings";
