import { useEffect, useRef, useState } from "preact/hooks";
import { workspaceAccent } from "../../appearance";
import { Icon } from "../common/icons";
import { useModalFocus } from "../common/useModalFocus";
import { ColorRing } from "./ColorRing";
import { MODAL_ICONS, confirmButton, modalForm } from "./modalConfig";
import type { ConfirmStyle, ModalConfig } from "./modalConfig";

interface ModalDialogProps {
  readonly config: ModalConfig;
  readonly onClose: () => void;
}

export const BUTTON =
  "h-9 rounded-xl px-4 text-sm font-semibold transition-[background-color,color,transform] duration-150 active:scale-[0.97]";
export const BUTTON_STYLES: Readonly<Record<ConfirmStyle | "secondary", string>> = {
  secondary: "bg-fg/6 text-zinc-300 hover:bg-fg/10 hover:text-zinc-100",
  primary: "bg-accent text-zinc-950 hover:brightness-110",
  neutral: "bg-fg/10 text-zinc-100 hover:bg-fg/15",
  danger: "bg-red-500 text-white hover:bg-red-400",
};

const ids = new WeakMap<ModalConfig, number>();
let nextId = 0;
const configId = (config: ModalConfig) => {
  let id = ids.get(config);
  if (id === undefined) ids.set(config, (id = ++nextId));
  return id;
};

/** The main window's one modal dialog. A new config starts it afresh: animations, field and colour. */
export function ModalDialog({ config, onClose }: ModalDialogProps) {
  return <DialogPanel key={configId(config)} config={config} onClose={onClose} />;
}

function DialogPanel({ config, onClose }: ModalDialogProps) {
  const form = modalForm(config);
  const [color, setColor] = useState<string | null>(config.defaultColor ?? null);
  const field = useRef<HTMLInputElement>(null);
  const confirmRef = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  useModalFocus(panel, onClose);
  // A backdrop click counts only when the press began on the backdrop too: selecting text in the
  // field and letting go outside the panel must not throw the dialog away.
  const pressedOnBackdrop = useRef(false);
  const titleId = `modal-title-${configId(config)}`;

  useEffect(() => {
    if (form !== "prompt") {
      confirmRef.current?.focus();
      return;
    }
    const timer = setTimeout(() => {
      field.current?.focus();
      field.current?.select();
    }, 50);
    return () => clearTimeout(timer);
  }, [form]);

  const confirm = () => {
    const value = form === "prompt" ? (field.current?.value ?? "").trim() : "";
    if (form === "prompt" && value === "") return;
    // Closed first, so a dialog that the action raises is not closed with this one.
    onClose();
    config.onConfirm?.(value, color);
  };

  const { icon, tile } = MODAL_ICONS[config.iconType ?? "default"];
  const button = confirmButton(config);

  return (
    <div
      class="backdrop-enter fixed inset-0 z-[2000] flex items-center justify-center rounded-[var(--radius-window)] bg-zinc-950/60 p-3 backdrop-blur-[3px]"
      onPointerDown={(event) => (pressedOnBackdrop.current = event.target === event.currentTarget)}
      onClick={(event) => {
        if (event.target === event.currentTarget && pressedOnBackdrop.current) onClose();
        pressedOnBackdrop.current = false;
      }}
    >
      <div
        ref={panel}
        role={form === "prompt" ? "dialog" : "alertdialog"}
        aria-modal="true"
        aria-labelledby={titleId}
        // Focusable, so a click on its empty space keeps the focus (and Escape) in the dialog.
        tabIndex={-1}
        class="modal-enter surface w-full max-w-[340px] rounded-2xl p-5 outline-none"
        style={config.showColorPicker ? { "--accent": workspaceAccent(color) } : undefined}
      >
        <div class="flex items-start gap-3">
          <div class={`flex size-9 shrink-0 items-center justify-center rounded-xl border ${tile}`}>
            <Icon name={icon} size={18} />
          </div>
          <div class="min-w-0 flex-1 pt-0.5">
            <h2 id={titleId} class="text-sm font-semibold break-words text-zinc-100">
              {config.title}
            </h2>
            {config.subtitle !== undefined && (
              <p class="mt-0.5 text-xs break-words text-zinc-400">{config.subtitle}</p>
            )}
          </div>
        </div>
        {form === "prompt" && (
          <input
            ref={field}
            type="text"
            placeholder="Name"
            defaultValue={config.defaultValue ?? ""}
            class="mt-4 h-10 w-full rounded-xl border border-fg/10 bg-fg/4 px-3 text-sm text-zinc-100 outline-none placeholder:text-zinc-500 focus:border-accent/60 focus:ring-[3px] focus:ring-accent/15"
            onKeyDown={(event) => {
              if (event.key === "Enter" && !event.isComposing) {
                event.preventDefault();
                confirm();
              }
            }}
          />
        )}
        {form === "prompt" && config.showColorPicker && (
          <div class="mt-4">
            <ColorRing value={color} onChange={setColor} />
          </div>
        )}
        <div class="mt-5 flex justify-end gap-2">
          {form !== "notice" && (
            <button type="button" class={`${BUTTON} ${BUTTON_STYLES.secondary}`} onClick={onClose}>
              Cancel
            </button>
          )}
          <button
            ref={confirmRef}
            type="button"
            data-style={button.style}
            class={`${BUTTON} ${BUTTON_STYLES[button.style]}`}
            onClick={confirm}
          >
            {button.label}
          </button>
        </div>
      </div>
    </div>
  );
}
