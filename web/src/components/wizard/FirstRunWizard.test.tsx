// @vitest-environment jsdom
import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import type { LauncherSettings } from "../../logic/records";
import { defaultLauncherState } from "../../logic/state";
import "../../test/dom";
import { FirstRunWizard } from "./FirstRunWizard";

function setup(overrides: Partial<LauncherSettings> = {}) {
  const changes: Partial<LauncherSettings>[] = [];
  const onDone = vi.fn();
  function Owner() {
    const [settings, setSettings] = useState<LauncherSettings>({ ...structuredClone(defaultLauncherState.settings), ...overrides });
    return (
      <>
        <header className="title-bar">
          <button type="button">Launcher schließen</button>
        </header>
        <div className="login-screen">
          <button type="button">Mit Microsoft anmelden</button>
        </div>
        <FirstRunWizard
          settings={settings}
          onChange={(change) => {
            changes.push(change);
            setSettings((s) => ({ ...s, ...change }));
          }}
          onDone={onDone}
        />
      </>
    );
  }
  const view = render(<Owner />);
  return { changes, onDone, view };
}

const pressed = () =>
  screen.queryAllByRole("button", { pressed: true }).map((b) => b.querySelector("strong")?.textContent);

describe("FirstRunWizard", () => {
  it("starts at step 0 with the default look pressed, shuts off the screen below and focuses its first button", () => {
    const { view } = setup();
    expect(screen.getByRole("dialog", { name: "Kest einrichten" }).getAttribute("aria-modal")).toBe("true");
    expect(screen.getByText("DEIN KEST · 1/2")).toBeTruthy();
    expect(pressed()).toEqual(["Glas"]);
    const below = document.querySelector<HTMLElement>(".login-screen")!;
    expect(below.hasAttribute("inert")).toBe(true);
    expect(document.querySelector(".title-bar")!.hasAttribute("inert")).toBe(false);
    expect(document.activeElement?.textContent).toContain("Schwarz");
    view.unmount();
    expect(below.hasAttribute("inert")).toBe(false);
  });

  it("stores each choice at once", () => {
    const { changes, onDone } = setup();
    fireEvent.click(screen.getByRole("button", { name: /Transparent/ }));
    expect(changes).toEqual([{ glass: 0 }]);
    expect(pressed()).toEqual(["Transparent"]);

    fireEvent.click(screen.getByRole("button", { name: /Weiter/ }));
    expect(screen.getByText("DEIN KEST · 2/2")).toBeTruthy();
    const boxes = screen.getAllByRole("checkbox") as HTMLInputElement[];
    expect(boxes.map((b) => b.checked)).toEqual([true, true, true]);
    fireEvent.click(screen.getByLabelText(/Discord-Spielanzeige/));
    fireEvent.click(screen.getByLabelText(/Sanfte Animationen/));
    expect(changes).toEqual([{ glass: 0 }, { discordPresence: false }, { motion: false }]);
    expect(onDone).not.toHaveBeenCalled();

    fireEvent.click(screen.getByRole("button", { name: "Zurück" }));
    expect(pressed()).toEqual(["Transparent"]);
    fireEvent.click(screen.getByRole("button", { name: /Weiter/ }));
    fireEvent.click(screen.getByRole("button", { name: /Kest öffnen/ }));
    expect(onDone).toHaveBeenCalledOnce();
  });

  it("leaves no look pressed for another glass value", () => {
    setup({ glass: 82 });
    expect(pressed()).toEqual([]);
  });

  it("ignores Escape and keeps Tab inside", () => {
    const { onDone } = setup();
    const dialog = screen.getByRole("dialog");
    const escape = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
    document.activeElement!.dispatchEvent(escape);
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.getByRole("dialog")).toBe(dialog);
    expect(onDone).not.toHaveBeenCalled();

    const buttons = [...dialog.querySelectorAll("button")];
    buttons.at(-1)!.focus();
    fireEvent.keyDown(buttons.at(-1)!, { key: "Tab" });
    expect(document.activeElement).toBe(buttons[0]);
    fireEvent.keyDown(buttons[0]!, { key: "Tab", shiftKey: true });
    expect(document.activeElement).toBe(buttons.at(-1));
    // WebKitGTK's Shift+Tab
    buttons[0]!.focus();
    fireEvent.keyDown(buttons[0]!, { key: "Unidentified", code: "Tab", keyCode: 9, shiftKey: true });
    expect(document.activeElement).toBe(buttons.at(-1));
    // a press on the title bar's buttons focuses them; the next Tab or Shift+Tab comes back in
    const close = screen.getByRole("button", { name: "Launcher schließen" });
    for (const [shiftKey, back] of [
      [false, buttons[0]],
      [true, buttons.at(-1)],
    ] as const) {
      close.focus();
      fireEvent.keyDown(close, { key: "Tab", shiftKey });
      expect(document.activeElement).toBe(back);
    }
  });
});
