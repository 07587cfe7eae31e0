// @vitest-environment jsdom
import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { REVIEW_FORM_ADDRESS, type AuthConfiguration } from "./authApi";
import { recordingShell } from "../../test/recordingShell";
import "../../test/dom";
import { SignInScreen } from "./SignInScreen";

const configured: AuthConfiguration = { configured: true, clientId: "00000000-0000-4000-8000-000000000001", previewAllowed: true };
const account = { id: "a1", name: "Steve", skin: null, skinModel: "default", authenticatedAt: 1_760_000_000 };
const settle = () => act(async () => {});

function setup(configuration: AuthConfiguration = configured, startError = "") {
  const shell = recordingShell();
  const onAccount = vi.fn();
  const onPreview = vi.fn();
  const view = render(
    <SignInScreen configuration={configuration} startError={startError} onAccount={onAccount} onPreview={onPreview} />,
    { wrapper: shell.wrapper },
  );
  return { shell, onAccount, onPreview, view };
}

const signInButton = () => screen.getByRole("button", { name: /Mit Microsoft anmelden/ });
const alertText = () => screen.queryByRole("alert")?.textContent ?? "";

describe("SignInScreen", () => {
  it("signs in: begin, waiting panel, complete, account handed on", async () => {
    const { shell, onAccount } = setup();
    fireEvent.click(signInButton());
    expect(shell.names()).toEqual(["begin_microsoft_login"]);
    expect(screen.getByRole("button", { name: /Microsoft wird geöffnet …/ })).toHaveProperty("disabled", true);
    expect(screen.queryByText("Ohne Anmeldung ansehen")).toBeNull();

    shell.last("begin_microsoft_login").resolve({ expiresIn: 600 });
    await settle();
    expect(screen.getByText("Melde dich im Microsoft-Fenster an.")).toBeTruthy();
    expect(screen.getByText("Danach wird dein Profil samt Skin automatisch geladen.")).toBeTruthy();
    expect(shell.names()).toEqual(["begin_microsoft_login", "complete_microsoft_login"]);
    expect(shell.calls.every((c) => JSON.stringify(c.args) === "{}")).toBe(true);

    shell.last("complete_microsoft_login").resolve(account);
    await settle();
    expect(onAccount).toHaveBeenCalledExactlyOnceWith(account);
  });

  it("opens the unavailable dialog without any command when not configured", async () => {
    const { shell, onPreview } = setup({ configured: false, clientId: null, previewAllowed: true });
    fireEvent.click(signInButton());
    const dialog = screen.getByRole("dialog", { name: "Anmeldung noch nicht verfügbar" });
    expect(dialog.textContent).toContain("du musst keine IDs oder technischen Einstellungen eingeben.");
    expect(shell.calls).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Designvorschau öffnen" }));
    expect(onPreview).toHaveBeenCalledOnce();
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("offers neither preview path while the preview is not allowed", () => {
    const { shell } = setup({ configured: false, clientId: null, previewAllowed: false });
    expect(screen.queryByText(/Ohne Anmeldung ansehen/)).toBeNull();
    expect(screen.queryByText(/kannst du deinen öffentlichen Skin laden/)).toBeNull();
    fireEvent.click(signInButton());
    expect(screen.queryByRole("button", { name: "Designvorschau öffnen" })).toBeNull();
    fireEvent.click(screen.getAllByRole("button", { name: "Schließen" }).at(-1)!);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(shell.calls).toEqual([]);
  });

  it("cancels while waiting and drops the old attempt's late reply when a new one runs", async () => {
    const { shell, onAccount } = setup();
    fireEvent.click(signInButton());
    shell.last("begin_microsoft_login").resolve({ expiresIn: 600 });
    await settle();
    const firstComplete = shell.last("complete_microsoft_login");

    fireEvent.click(screen.getByRole("button", { name: "Anmeldung abbrechen" }));
    expect(shell.names().at(-1)).toBe("cancel_microsoft_login");
    expect(signInButton()).toHaveProperty("disabled", false);
    // a failed cancel is not reported
    shell.last("cancel_microsoft_login").reject("Anmeldung ist belegt.");

    fireEvent.click(signInButton());
    firstComplete.reject("Anmeldung abgebrochen.");
    await settle();
    expect(alertText()).toBe("");
    expect(screen.getByRole("button", { name: /Microsoft wird geöffnet …/ })).toBeTruthy();

    shell.last("begin_microsoft_login").resolve({ expiresIn: 600 });
    await settle();
    shell.last("complete_microsoft_login").resolve(account);
    await settle();
    expect(onAccount).toHaveBeenCalledExactlyOnceWith(account);
    expect(shell.names()).toEqual([
      "begin_microsoft_login",
      "complete_microsoft_login",
      "cancel_microsoft_login",
      "begin_microsoft_login",
      "complete_microsoft_login",
    ]);
  });

  it("begins a new sign-in only once the cancel before it has answered", async () => {
    const { shell } = setup();
    fireEvent.click(signInButton());
    shell.last("begin_microsoft_login").resolve({ expiresIn: 600 });
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Anmeldung abbrechen" }));
    fireEvent.click(signInButton());
    await settle();
    expect(shell.names()).toEqual(["begin_microsoft_login", "complete_microsoft_login", "cancel_microsoft_login"]);
    shell.last("cancel_microsoft_login").resolve(null);
    await settle();
    expect(shell.names().at(-1)).toBe("begin_microsoft_login");
  });

  it.each([
    { step: "begin", text: "Die Microsoft-Anmeldung ist in dieser Testversion noch nicht freigeschaltet. Du musst nichts einrichten." },
    { step: "begin", text: "Der Browser konnte nicht geöffnet werden." },
    { step: "complete", text: "Die Anmeldung ist abgelaufen. Bitte erneut versuchen." },
    { step: "complete", text: "Die Anmeldung wurde bei Microsoft abgebrochen oder nicht freigegeben." },
    { step: "complete", text: "Es läuft keine Anmeldung." },
    { step: "complete", text: "Minecraft-App-Freigabe fehlt. Die App muss erst freigegeben werden." },
  ])("shows the $step failure $text unchanged", async ({ step, text }) => {
    const { shell, onAccount } = setup();
    fireEvent.click(signInButton());
    if (step === "complete") {
      shell.last("begin_microsoft_login").resolve({ expiresIn: 600 });
      await settle();
      shell.last("complete_microsoft_login").reject(text);
    } else {
      shell.last("begin_microsoft_login").reject(text);
    }
    await settle();
    expect(screen.getByRole("alert").firstElementChild?.textContent).toBe(text);
    expect(screen.queryByText("Melde dich im Microsoft-Fenster an.")).toBeNull();
    expect(signInButton()).toHaveProperty("disabled", false);
    expect(screen.queryAllByRole("link", { name: /Offizielles Freigabeformular öffnen/ })).toHaveLength(
      text.startsWith("Minecraft-App-Freigabe fehlt.") ? 1 : 0,
    );
    expect(onAccount).not.toHaveBeenCalled();
  });

  it("shows the start error until a sign-in has an error of its own", async () => {
    const { shell } = setup(configured, "Die gespeicherte Sitzung ist ungültig. Bitte erneut anmelden.");
    expect(alertText()).toBe("Die gespeicherte Sitzung ist ungültig. Bitte erneut anmelden.");
    fireEvent.click(signInButton());
    shell.last("begin_microsoft_login").reject("Anmeldung abgebrochen.");
    await settle();
    expect(alertText()).toBe("Anmeldung abgebrochen.");
  });

  it("opens the review form through the back end in desktop mode and shows its failure", async () => {
    const { shell } = setup(configured, "Minecraft-App-Freigabe fehlt. Bitte freigeben lassen.");
    const link = screen.getByRole("link", { name: /Offizielles Freigabeformular öffnen/ });
    expect(link.getAttribute("href")).toBe(REVIEW_FORM_ADDRESS);
    const click = new MouseEvent("click", { bubbles: true, cancelable: true });
    act(() => void link.dispatchEvent(click));
    expect(click.defaultPrevented).toBe(true);
    expect(shell.names()).toEqual(["open_minecraft_review"]);
    shell.last("open_minecraft_review").reject("Das Minecraft-Freigabeformular konnte nicht geöffnet werden.");
    await settle();
    expect(alertText()).toBe("Das Minecraft-Freigabeformular konnte nicht geöffnet werden.");
  });

  it("lets the review link navigate in a new tab without a referrer in the browser preview", () => {
    render(
      <SignInScreen
        configuration={{ configured: false, clientId: null, previewAllowed: true }}
        startError="Minecraft-App-Freigabe fehlt."
        onAccount={() => {}}
        onPreview={() => {}}
      />,
      { wrapper: recordingShell({ desktop: false }).wrapper },
    );
    const link = screen.getByRole("link", { name: /Offizielles Freigabeformular öffnen/ });
    expect([link.getAttribute("target"), link.getAttribute("rel")]).toEqual(["_blank", "noreferrer"]);
    const click = new MouseEvent("click", { bubbles: true, cancelable: true });
    link.dispatchEvent(click);
    expect(click.defaultPrevented).toBe(false);
  });

  it("drops replies that arrive after the screen is gone", async () => {
    const { shell, onAccount, view } = setup();
    fireEvent.click(signInButton());
    shell.last("begin_microsoft_login").resolve({ expiresIn: 600 });
    await settle();
    view.unmount();
    shell.last("complete_microsoft_login").resolve(account);
    await settle();
    expect(onAccount).not.toHaveBeenCalled();
  });
});
