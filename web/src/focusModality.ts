// Marks the root element with the kind of the user's last input, "keyboard" or "pointer", so that
// the focus ring shows for keyboard focus only. The engines' own :focus-visible shows it also where a
// script moves the focus after a press with the mouse (a page heading after a dialog closed).

const TEXT_ENTRY = 'input:not([type="checkbox"], [type="radio"], [type="range"], [type="button"], [type="submit"]), textarea, select, [contenteditable]';

// a character, or its removal, typed into a field
function typing(event: KeyboardEvent): boolean {
  const edit = event.key.length === 1 || event.key === "Backspace" || event.key === "Delete";
  return edit && event.target instanceof Element && event.target.closest(TEXT_ENTRY) !== null;
}

export function trackFocusModality(root: HTMLElement = document.documentElement) {
  const mark = (modality: "keyboard" | "pointer") => {
    if (root.dataset.input !== modality) root.dataset.input = modality;
  };
  document.addEventListener(
    "keydown",
    (event) => {
      // shortcuts and typed text don't move the focus
      if (event.ctrlKey || event.metaKey || event.altKey) return;
      if (!typing(event)) mark("keyboard");
    },
    true,
  );
  document.addEventListener("pointerdown", () => mark("pointer"), true);
  document.addEventListener("mousedown", () => mark("pointer"), true);
}
