// The one dialog frame: a portal at the end of the body that shuts the screen behind it off from
// input and assistive technology, keeps the focus inside and hands it back when it closes.
import { X } from "lucide-react";
import { useEffect, useId, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { isTabKey, isTopmostDialog, SCREEN_SELECTOR, shutOffPage, wrapTab } from "./focusTrap";

export interface ModalDialogProps {
  title: string;
  children?: ReactNode;
  /** Asked to close (close button, Escape, a press on the overlay); the owner removes the dialog. */
  onClose: () => void;
  wide?: boolean;
}

/** What takes the focus by Tab, in a dialog or the wizard. */
export const FOCUSABLE =
  'button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), a[href], [tabindex="0"]';
const INPUT_FIELD = "input:not([disabled]), textarea:not([disabled])";

function shown(element: Element): boolean {
  if (element.closest('[hidden], [aria-hidden="true"]')) return false;
  if (element instanceof HTMLInputElement && element.type === "hidden") return false;
  return element.getClientRects().length > 0;
}

export function focusableIn(root: Element): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(shown);
}

function initialFocus(root: Element): HTMLElement | undefined {
  const candidates = root.querySelectorAll<HTMLElement>(`[autofocus], [data-autofocus], ${INPUT_FIELD}`);
  for (const element of candidates) if (shown(element)) return element;
  return focusableIn(root)[0];
}

/** The element that has the focus, if it is one that can get it back later. */
export function currentOpener(): HTMLElement | null {
  const active = document.activeElement;
  return active instanceof HTMLElement && active !== document.body ? active : null;
}

function firstHeading(): HTMLElement | null {
  const page = document.querySelector(SCREEN_SELECTOR);
  const heading = page?.querySelector<HTMLElement>("main h1, main h2") ?? page?.querySelector<HTMLElement>("h1, h2, h3");
  if (!heading) return null;
  if (!heading.hasAttribute("tabindex")) heading.tabIndex = -1;
  return heading;
}

function focusBack(opener: HTMLElement | null) {
  if (opener?.isConnected) opener.focus();
  if (opener?.isConnected && document.activeElement === opener) return;
  firstHeading()?.focus();
}

const focusLost = () => document.activeElement === null || document.activeElement === document.body;

/**
 * After a dialog or the wizard closes: the focus goes back to the element that opened it, or to the
 * page's first heading where that element is gone. The opener can leave in the same commit as the
 * dialog (signing out replaces the workspace), so a lost focus is looked at again once that commit
 * is done; a focus that another dialog took meanwhile stays where it is.
 */
export function returnFocus(opener: HTMLElement | null) {
  focusBack(opener);
  queueMicrotask(() => {
    if (focusLost()) focusBack(opener);
  });
}

export function ModalDialog({ title, children, onClose, wide = false }: ModalDialogProps) {
  const headingId = useId();
  const dialogRef = useRef<HTMLDivElement>(null);
  const onCloseRef = useRef(onClose);
  onCloseRef.current = onClose;
  // taken while rendering: a field's own autofocus moves the focus before any effect runs
  const [opener] = useState(currentOpener);

  useLayoutEffect(() => {
    const dialog = dialogRef.current!;
    const release = shutOffPage();
    initialFocus(dialog)?.focus();
    return () => {
      release();
      returnFocus(opener);
    };
  }, [opener]);

  useEffect(() => {
    const dialog = dialogRef.current!;
    function onKey(event: KeyboardEvent) {
      if (!isTopmostDialog(dialog)) return;
      if (event.key === "Escape") {
        event.preventDefault();
        onCloseRef.current();
        return;
      }
      if (isTabKey(event)) wrapTab(event, dialog, focusableIn(dialog));
    }
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, []);

  return createPortal(
    <div
      className="modal-overlay"
      onMouseDown={(event) => {
        if (event.target !== event.currentTarget) return;
        // the press's own default action would move the focus off the opener that closing gives it back to
        event.preventDefault();
        onCloseRef.current();
      }}
    >
      <div
        ref={dialogRef}
        role="dialog"
        aria-modal="true"
        aria-labelledby={headingId}
        className={wide ? "modal modal-wide" : "modal"}
      >
        <div className="modal-heading">
          <h2 id={headingId}>{title}</h2>
          <button type="button" className="icon-button" aria-label="Schließen" onClick={() => onCloseRef.current()}>
            <X size={16} aria-hidden="true" />
          </button>
        </div>
        {children}
      </div>
    </div>,
    document.body,
  );
}
