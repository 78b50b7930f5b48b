/**
 * The key a handler should compare with. WebKitGTK names Shift+Tab's key sym (ISO_Left_Tab)
 * "Unidentified" while its code stays "Tab"; taking the code there lets Shift+Tab be the Tab it is.
 */
export function keyName(event: Pick<KeyboardEvent, "key" | "code">): string {
  if ((event.key === "Unidentified" || event.key === "") && event.code === "Tab") return "Tab";
  return event.key;
}
