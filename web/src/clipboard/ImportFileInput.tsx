import type { Ref } from "preact";
import { importWorkspacesFromFile } from "./operations";
import type { ClipboardContext } from "./operations";

/** The page's own file chooser for "Import todos", never shown; `chooseImportFile` opens it. */
export function ImportFileInput({
  inputRef,
  context,
}: {
  inputRef: Ref<HTMLInputElement>;
  context: ClipboardContext;
}) {
  return (
    <input
      ref={inputRef}
      type="file"
      accept=".json"
      class="hidden"
      aria-hidden="true"
      tabIndex={-1}
      data-testid="import-file"
      onChange={(event) => void importWorkspacesFromFile(context, event.currentTarget)}
    />
  );
}
