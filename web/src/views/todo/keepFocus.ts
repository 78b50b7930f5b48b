/**
 * Mouse-down handler of the controls inside to-dos and the list: cancelling it keeps the focus (and the
 * caret) in the text field that has it, so a click on a chip or a button never blurs the to-do.
 */
export function keepFocus(event: Event): void {
  event.preventDefault();
}
