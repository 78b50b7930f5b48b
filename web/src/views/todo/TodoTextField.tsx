import type { RefObject } from "preact";
import { useLayoutEffect } from "preact/hooks";
import { DENSITY_CHANGE_EVENT } from "../../appearance";
import { memo } from "../common/memo";

type Field = HTMLInputElement | HTMLTextAreaElement;

export interface TodoTextFieldProps {
  readonly multiline: boolean;
  /** The stored text. */
  readonly text: string;
  readonly done: boolean;
  readonly inputRef: RefObject<HTMLInputElement | null>;
  readonly areaRef: RefObject<HTMLTextAreaElement | null>;
  /** False when the value was refused: the field then shows the stored text again. */
  readonly onInput: (value: string) => boolean;
  readonly onKeyDown: (event: KeyboardEvent) => void;
  readonly onBlur: (event: FocusEvent) => void;
}

/**
 * Grows a text area to its content. Other than on typing, the page's scroll position is put back, so
 * a re-measure (which briefly collapses the area) never makes the list jump.
 */
export function fitTextArea(area: HTMLTextAreaElement, keepScroll: boolean): void {
  const list = keepScroll ? area.closest<HTMLElement>("#todo-list") : null;
  const listTop = list?.scrollTop ?? 0;
  const { scrollX, scrollY } = window;
  area.style.height = "auto";
  area.style.height = `${area.scrollHeight}px`;
  if (!keepScroll) return;
  window.scrollTo({ left: scrollX, top: scrollY, behavior: "instant" });
  if (list) list.scrollTop = listTop;
}

const shared = {
  class:
    "todo-text min-w-0 flex-1 bg-transparent text-sm text-zinc-100 outline-none placeholder:text-zinc-500",
  placeholder: "What needs doing?",
  // A name of its own: the tooltip holds the whole text, which the field's value already reads out.
  "aria-label": "Todo",
  spellcheck: false,
};

/**
 * The to-do's always-editable text. It is uncontrolled: it starts from the stored text, reports every
 * change, and takes a changed stored text only while it does not hold focus. Drawn again only when
 * one of its props changes.
 */
export const TodoTextField = memo(function TodoTextField(props: TodoTextFieldProps) {
  const { multiline, text, done, inputRef, areaRef } = props;

  useLayoutEffect(() => {
    const field: Field | null = multiline ? areaRef.current : inputRef.current;
    if (!field || field === document.activeElement || field.value === text) return;
    field.value = text;
    if (field instanceof HTMLTextAreaElement) fitTextArea(field, true);
  }, [text, multiline, inputRef, areaRef]);

  useLayoutEffect(() => {
    const area = areaRef.current;
    if (!multiline || !area) return;
    const refit = () => fitTextArea(area, true);
    refit();
    const observer = new ResizeObserver(refit);
    observer.observe(area);
    window.addEventListener(DENSITY_CHANGE_EVENT, refit);
    return () => {
      observer.disconnect();
      window.removeEventListener(DENSITY_CHANGE_EVENT, refit);
    };
  }, [multiline, done, areaRef]);

  const onInput = (event: Event) => {
    const field = event.currentTarget as Field;
    if (field instanceof HTMLTextAreaElement) fitTextArea(field, false);
    if (props.onInput(field.value)) return;
    field.value = text;
    if (field instanceof HTMLTextAreaElement) fitTextArea(field, false);
  };

  if (multiline) {
    return (
      <textarea
        {...shared}
        ref={areaRef}
        rows={1}
        class={`${shared.class} my-2 block resize-none overflow-hidden py-0 leading-[19.25px]`}
        title={text}
        onInput={onInput}
        onKeyDown={props.onKeyDown}
        onFocusOut={props.onBlur}
      />
    );
  }
  return (
    <input
      {...shared}
      ref={inputRef}
      type="text"
      class={`${shared.class} truncate py-2 leading-5 ${done ? "text-zinc-500 line-through" : ""}`}
      title={text}
      onInput={onInput}
      onKeyDown={props.onKeyDown}
      onFocusOut={props.onBlur}
    />
  );
});
