import { describe, expect, it } from "vitest";
import { confirmButton, modalForm } from "./modalConfig";
import type { ModalConfig } from "./modalConfig";

describe("confirmButton", () => {
  it.each<[string, Partial<ModalConfig>, string, string]>([
    ["a prompt", {}, "Confirm", "primary"],
    ["a prompt with the delete icon", { iconType: "delete" }, "Confirm", "primary"],
    ["a prompt with a label", { confirmLabel: "Create" }, "Create", "primary"],
    ["a confirmation", { isConfirmation: true }, "Confirm", "primary"],
    ["a delete confirmation", { isConfirmation: true, iconType: "delete" }, "Delete", "danger"],
    [
      "a delete confirmation named Leave",
      { isConfirmation: true, iconType: "delete", confirmLabel: "Leave" },
      "Leave",
      "danger",
    ],
    [
      "an info confirmation",
      { isConfirmation: true, iconType: "info", confirmLabel: "Import" },
      "Import",
      "primary",
    ],
    ["a notice", { isNotification: true }, "OK", "neutral"],
    ["a notice with the delete icon", { isNotification: true, iconType: "delete" }, "OK", "neutral"],
    ["a notice with a label", { isNotification: true, confirmLabel: "Got it" }, "Got it", "neutral"],
    ["an empty label is still a label", { isConfirmation: true, confirmLabel: "" }, "", "primary"],
  ])("%s", (_, fields, label, style) => {
    expect(confirmButton({ title: "T", ...fields })).toEqual({ label, style });
  });
});

describe("modalForm", () => {
  it.each<[Partial<ModalConfig>, string]>([
    [{}, "prompt"],
    [{ showColorPicker: true }, "prompt"],
    [{ isConfirmation: true }, "confirmation"],
    [{ isNotification: true }, "notice"],
    // Neither a field nor "Cancel" for a notice, whatever else is set.
    [{ isNotification: true, isConfirmation: true }, "notice"],
  ])("%o → %s", (fields, form) => {
    expect(modalForm({ title: "T", ...fields })).toBe(form);
  });
});
