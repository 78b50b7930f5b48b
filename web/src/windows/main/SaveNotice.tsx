import type { ShownSaveNotice } from "./useSaveNotice";

/**
 * A line above the tab row, not a dialog: it never takes the keyboard focus, so typing goes on where
 * it was, and no key closes it.
 */
export function SaveNoticeBar({
  notice,
  testId = "save-notice",
}: {
  readonly notice: ShownSaveNotice;
  readonly testId?: string;
}) {
  return (
    <div
      role="status"
      aria-live="polite"
      data-testid={testId}
      class="save-notice mx-2 mb-4 flex items-start gap-2 rounded-md bg-amber-500/15 px-2 py-1 text-xs text-zinc-100"
    >
      <div class="min-w-0 flex-1">
        <div class="font-semibold">{notice.title}</div>
        <div class="opacity-80">{notice.subtitle}</div>
      </div>
      {notice.onClose && (
        <button
          type="button"
          tabIndex={-1}
          aria-label="Dismiss"
          class="shrink-0 px-1 opacity-70 hover:opacity-100"
          onMouseDown={(event) => event.preventDefault()}
          onClick={notice.onClose}
        >
          ×
        </button>
      )}
    </div>
  );
}
