// What the dialog frame and the first-run wizard share: the Tab wrap that keeps the focus inside
// them, and shutting off the page behind them (the screen, and for a dialog the title bar above it).

/**
 * A Tab or Shift+Tab press. WebKitGTK reports Shift+Tab (X11's ISO_Left_Tab) with the key
 * "Unidentified"; its code and key code still name the Tab key.
 */
export const isTabKey = (event: Pick<KeyboardEvent, "key" | "code" | "keyCode">) =>
  event.key === "Tab" || event.code === "Tab" || event.keyCode === 9;

/**
 * Keeps a Tab press inside `root`, whose focusable elements are `focusable` in document order:
 * from the last one Tab goes to the first, from the first one Shift+Tab to the last, and a focus
 * outside `root` comes back into it. Otherwise the key moves the focus as usual.
 */
export function wrapTab(event: KeyboardEvent, root: Element, focusable: readonly HTMLElement[]) {
  if (focusable.length === 0) {
    event.preventDefault();
    return;
  }
  const first = focusable[0]!;
  const last = focusable[focusable.length - 1]!;
  const active = document.activeElement;
  const outside = !root.contains(active);
  if (event.shiftKey && (active === first || outside)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && (active === last || outside)) {
    event.preventDefault();
    first.focus();
  }
}

// The workspace or the sign-in layout, and the title bar, which lies outside both.
const SCREEN = ".workspace, .login-screen";
const TITLE_BAR = ".title-bar";

// Each element is shut off once however many dialogs are open, and gets its own state back when
// the last of them closes, in whatever order they close.
interface Shutter {
  count: number;
  inert: boolean;
  ariaHidden: string | null;
}
const shutters = new Map<HTMLElement, Shutter>();

function shutOff(element: HTMLElement): () => void {
  let shutter = shutters.get(element);
  if (!shutter) {
    shutter = { count: 0, inert: element.hasAttribute("inert"), ariaHidden: element.getAttribute("aria-hidden") };
    shutters.set(element, shutter);
    element.toggleAttribute("inert", true);
    element.setAttribute("aria-hidden", "true");
  }
  shutter.count += 1;
  let released = false;
  return () => {
    if (released) return;
    released = true;
    shutter.count -= 1;
    if (shutter.count > 0) return;
    shutters.delete(element);
    element.toggleAttribute("inert", shutter.inert);
    if (shutter.ariaHidden === null) element.removeAttribute("aria-hidden");
    else element.setAttribute("aria-hidden", shutter.ariaHidden);
  };
}

/**
 * Shuts the screen below, and with `titleBar` the title bar, off from input and assistive
 * technology; the returned function gives them their own state back.
 */
export function shutOffPage({ titleBar }: { titleBar: boolean }): () => void {
  const elements = [document.querySelector<HTMLElement>(SCREEN), titleBar ? document.querySelector<HTMLElement>(TITLE_BAR) : null];
  const releases = elements.filter((element) => element !== null).map(shutOff);
  return () => releases.forEach((release) => release());
}

export const SCREEN_SELECTOR = SCREEN;
