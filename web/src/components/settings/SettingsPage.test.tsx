// @vitest-environment jsdom
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { INVALID_SETTINGS_FILE, SETTINGS_FILE_LIMIT, settingsFileText } from "../../logic/account/settingsFile";
import type { LauncherSettings } from "../../logic/records";
import { defaultLauncherState } from "../../logic/state";
import { recordingShell } from "../../test/recordingShell";
import "../../test/dom";
import { FOLDER_NOT_OPENED, IMPORT_QUESTION, RESET_QUESTION, SettingsPage, type SettingsPageProps } from "./SettingsPage";
import { settingRows } from "./settingsModel";

const base: LauncherSettings = { ...structuredClone(defaultLauncherState.settings), onboardingDone: true };
const settle = () => act(async () => {});

function setup(overrides: Partial<LauncherSettings> = {}, props: Partial<SettingsPageProps> = {}) {
  const shell = recordingShell();
  const changes: Partial<LauncherSettings>[] = [];
  let current: LauncherSettings = { ...base, ...overrides };
  function Owner() {
    const [settings, setSettings] = useState(current);
    return (
      <SettingsPage
        settings={settings}
        onChange={(change) => {
          changes.push(change);
          current = { ...current, ...change };
          setSettings(current);
        }}
        discordStatus="Ausgeschaltet"
        versionCount={812}
        {...props}
      />
    );
  }
  render(<Owner />, { wrapper: shell.wrapper });
  return { shell, changes, settings: () => current };
}

const category = (name: string) => fireEvent.click(screen.getByRole("tab", { name }));
const rowTitles = () => [...document.querySelectorAll(".setting-row strong")].map((e) => e.textContent);
const heading = () => document.querySelector(".settings-heading h2")?.textContent;
const resetButton = () => screen.queryByRole("button", { name: "Diesen Bereich zurücksetzen" });
const question = () => screen.queryByRole("dialog");
/** The confirmation's question, then its answer by the button named `answer` (or Escape). */
function answer(reply: string) {
  const dialog = question()!;
  const text = dialog.querySelector(".modal-text")!.textContent;
  if (reply === "Escape") fireEvent.keyDown(document, { key: "Escape" });
  else fireEvent.click(within(dialog).getByRole("button", { name: reply }));
  return text;
}

describe("SettingsPage", () => {
  it("opens on Darstellung, or on Discord & Updates with an update available", () => {
    setup();
    expect(heading()).toBe("Darstellung");
    expect(rowTitles()).toEqual(settingRows.filter((r) => r.category === "appearance").map((r) => r.title));
    document.body.innerHTML = "";
    setup({}, { updateAvailable: true, updatePanel: <p>Update-Bereich</p> });
    expect(heading()).toBe("Discord & Updates");
    expect(screen.getByText("Update-Bereich").closest("[hidden]")).toBeNull();
  });

  it("searches every category by title and description, hiding resets and sections", () => {
    setup({}, { updatePanel: <p>Update-Bereich</p> });
    category("Dateien & Diagnose");
    fireEvent.change(screen.getByLabelText("Einstellungen suchen"), { target: { value: "  DISCORD " } });
    expect(heading()).toBe("Suchergebnisse");
    expect(rowTitles()).toEqual(["Discord-Spielanzeige"]);
    expect(resetButton()).toBeNull();
    expect(screen.queryByText("Launcher-Ordner")).toBeNull();
    expect(document.querySelector(".settings-category.selected")).toBeNull();
    expect(screen.getAllByRole("tab").filter((tab) => tab.getAttribute("aria-selected") === "true")).toEqual([]);
    expect(screen.getByRole("tabpanel", { name: "Suchergebnisse" })).toBeTruthy();

    // description words count, German case rules apply
    fireEvent.change(screen.getByLabelText("Einstellungen suchen"), { target: { value: "ÜBERGÄNGE" } });
    expect(rowTitles()).toEqual(["Sanfte Bewegung"]);
    fireEvent.change(screen.getByLabelText("Einstellungen suchen"), { target: { value: "xyzzy" } });
    expect(screen.getByText("Keine passende Einstellung gefunden.")).toBeTruthy();

    category("Darstellung");
    expect((screen.getByLabelText("Einstellungen suchen") as HTMLInputElement).value).toBe("");
    expect(heading()).toBe("Darstellung");
    expect(screen.getByText("Update-Bereich").closest("[hidden]")).not.toBeNull();
  });

  it("marks the categories as tabs of one panel, named by the selected tab", () => {
    setup();
    const tabs = within(screen.getByRole("tablist", { name: "Bereiche" })).getAllByRole("tab");
    expect(tabs.map((tab) => tab.textContent)).toEqual(["Darstellung", "Skin & Profil", "Instanzen & Mods", "Discord & Updates", "Downloads", "Dateien & Diagnose"]);
    const panel = screen.getByRole("tabpanel", { name: "Darstellung" });
    for (const tab of tabs) expect(tab.getAttribute("aria-controls")).toBe(panel.id);
    category("Downloads");
    expect(tabs.map((tab) => tab.getAttribute("aria-selected"))).toEqual(["false", "false", "false", "false", "true", "false"]);
    expect(screen.getByRole("tabpanel", { name: "Downloads" })).toBe(panel);
  });

  it("shows and sets the transparency as 100 − glass and the strength in per cent", () => {
    const { changes } = setup({ glass: 75, skinAnimationStrength: 0.35 });
    expect(screen.getByText("25%")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Hintergrund-Transparenz"), { target: { value: "100" } });
    expect(changes).toEqual([{ glass: 0 }]);
    category("Skin & Profil");
    expect(screen.getByText("35%")).toBeTruthy();
  });

  it("stores the negation of a switch and the chosen accent", () => {
    const { changes } = setup({ motion: true, accent: "ice" });
    const motion = screen.getByRole("switch", { name: "Sanfte Bewegung" });
    expect(motion.getAttribute("aria-checked")).toBe("true");
    fireEvent.click(motion);
    expect(motion.getAttribute("aria-checked")).toBe("false");
    fireEvent.click(screen.getByRole("button", { name: "Rosé" }));
    expect(screen.getByRole("button", { name: "Rosé" }).getAttribute("aria-pressed")).toBe("true");
    expect(screen.getByRole("button", { name: "Rosé" }).textContent).toBe("✓");
    fireEvent.click(screen.getByRole("button", { name: "Einrichtung öffnen" }));
    expect(changes).toEqual([{ motion: false }, { accent: "rose" }, { onboardingDone: false }]);
  });

  it.each([
    { name: "Darstellung", change: { glass: 75, accent: "ice", motion: true } },
    { name: "Skin & Profil", change: { skinTracking: true, skinNameplate: true, skinAnimationStrength: 1 } },
    { name: "Instanzen & Mods", change: { defaultMemory: 4, defaultLumoPack: true, disabledPresetMods: [], snapshots: false } },
    { name: "Discord & Updates", change: { discordPresence: true, updateChecks: true } },
  ])("resets $name after the confirmation, and only then", ({ name, change }) => {
    const changed: Partial<LauncherSettings> = {
      glass: 10, accent: "violet", motion: false, skinTracking: false, skinNameplate: false, skinAnimationStrength: 0.2,
      defaultMemory: 12, defaultLumoPack: false, disabledPresetMods: ["sodium"], snapshots: true, discordPresence: false, updateChecks: false,
    };
    const { changes, settings } = setup(changed);
    category(name);
    for (const decline of ["Abbrechen", "Schließen", "Escape"]) {
      fireEvent.click(resetButton()!);
      expect(answer(decline)).toBe(RESET_QUESTION);
      expect(question()).toBeNull();
    }
    expect(changes).toEqual([]);
    fireEvent.click(resetButton()!);
    expect(screen.getByRole("dialog", { name: "Diesen Bereich zurücksetzen" })).toBeTruthy();
    expect(answer("Zurücksetzen")).toBe(RESET_QUESTION);
    expect(question()).toBeNull();
    expect(changes).toEqual([change]);
    expect(settings().glass).toBe(name === "Darstellung" ? 75 : 10);
  });

  it.each(["Downloads", "Dateien & Diagnose"])("has no reset in %s", (name) => {
    setup();
    category(name);
    expect(resetButton()).toBeNull();
  });

  it("ticks the preset mods that are not left out and edits the list", () => {
    const { changes } = setup({ disabledPresetMods: ["sodium"] });
    category("Instanzen & Mods");
    const sodium = screen.getByRole("checkbox", { name: /Sodium/ }) as HTMLInputElement;
    const iris = screen.getByRole("checkbox", { name: /Iris Shaders/ }) as HTMLInputElement;
    expect([sodium.checked, iris.checked]).toEqual([false, true]);
    fireEvent.click(iris);
    fireEvent.click(sodium);
    expect(changes).toEqual([{ disabledPresetMods: ["sodium", "iris"] }, { disabledPresetMods: ["iris"] }]);
  });

  it("opens the data folder and shows its own text on failure", async () => {
    const { shell } = setup();
    category("Dateien & Diagnose");
    expect(screen.getByText("Kest Client 0.4.4 · 812 Minecraft-Versionen im Manifest.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Öffnen" }));
    expect(shell.names()).toEqual(["open_data_folder"]);
    shell.last("open_data_folder").reject("Permission denied (os error 13)");
    await settle();
    expect(screen.getByRole("alert").textContent).toBe(FOLDER_NOT_OPENED);
  });

  it("disables the data folder in the browser preview", () => {
    render(<SettingsPage settings={base} onChange={() => {}} discordStatus="" versionCount={0} />, { wrapper: recordingShell({ desktop: false }).wrapper });
    fireEvent.click(screen.getByRole("tab", { name: "Dateien & Diagnose" }));
    expect(screen.getByRole("button", { name: "Öffnen" })).toHaveProperty("disabled", true);
  });
});

describe("settings export and import", () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("exports the settings as Kest-Einstellungen.json and releases the address 1 s later", async () => {
    vi.useFakeTimers();
    const blobs: Blob[] = [];
    URL.createObjectURL = vi.fn((blob: Blob) => (blobs.push(blob), "blob:kest/1"));
    URL.revokeObjectURL = vi.fn();
    const clicked: HTMLAnchorElement[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this);
    });
    const { settings } = setup({ glass: 33, accent: "violet" });
    category("Dateien & Diagnose");
    fireEvent.click(screen.getByRole("button", { name: "Exportieren" }));
    expect(clicked.map((a) => [a.download, a.href])).toEqual([["Kest-Einstellungen.json", "blob:kest/1"]]);
    expect(blobs[0]!.type).toBe("application/json");
    const bytes = new Uint8Array(await blobs[0]!.arrayBuffer());
    expect(new TextDecoder().decode(bytes)).toBe(JSON.stringify(settings(), null, 2));
    expect(Array.from(bytes.slice(0, 5))).toEqual([0x7b, 0x0a, 0x20, 0x20, 0x22]);
    vi.advanceTimersByTime(999);
    expect(URL.revokeObjectURL).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(URL.revokeObjectURL).toHaveBeenCalledWith("blob:kest/1");
  });

  const choose = async (content: string | Uint8Array, name = "Kest-Einstellungen.json") => {
    const input = screen.getByTestId("settings-import") as HTMLInputElement;
    const file = new File([content as BlobPart], name, { type: "application/json" });
    Object.defineProperty(input, "files", { value: [file], configurable: true });
    fireEvent.change(input);
    await settle();
    await settle();
    return input;
  };

  it("applies a valid file after the confirmation as one change, keeping what the file lacks", async () => {
    const profile = { id: "0123456789abcdef0123456789abcdef", name: "Kest_Fan", skin: "data:image/png;base64,AA", skinModel: "slim" as const };
    const { changes, settings } = setup({ publicProfile: profile, glass: 75 });
    category("Dateien & Diagnose");
    const { publicProfile: _p, ...exported } = { ...settings(), glass: 20, accent: "rose" as const };
    await choose(JSON.stringify({ ...exported, sessionToken: "x" }));
    expect(changes).toEqual([]);
    expect(answer("Übernehmen")).toBe(IMPORT_QUESTION);
    expect(changes).toHaveLength(1);
    expect(Object.keys(changes[0]!)).not.toContain("sessionToken");
    expect(settings()).toMatchObject({ glass: 20, accent: "rose", publicProfile: profile });
  });

  it("changes nothing and says nothing when the confirmation is declined", async () => {
    const { changes } = setup();
    category("Dateien & Diagnose");
    await choose(settingsFileText(base));
    expect(answer("Abbrechen")).toBe(IMPORT_QUESTION);
    expect(question()).toBeNull();
    expect(changes).toEqual([]);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it.each([
    { case: "one byte over the limit", content: () => new Uint8Array(SETTINGS_FILE_LIMIT + 1).fill(32) },
    { case: "no JSON", content: () => "Kest" },
    { case: "a record without glass", content: () => JSON.stringify({ ...base, glass: undefined }) },
    { case: "a wrong type", content: () => JSON.stringify({ ...base, motion: "ja" }) },
  ])("refuses $case with the one text and leaves the settings unchanged", async ({ content }) => {
    const { changes } = setup();
    category("Dateien & Diagnose");
    const input = await choose(content());
    expect(screen.getByRole("alert").textContent).toBe(INVALID_SETTINGS_FILE);
    expect(changes).toEqual([]);
    expect(question()).toBeNull();
    expect(input.value).toBe("");
  });

  it("accepts a file of exactly the limit and clears an earlier refusal", async () => {
    const { changes } = setup();
    category("Dateien & Diagnose");
    await choose("[]");
    expect(screen.getByRole("alert")).toBeTruthy();
    const text = settingsFileText({ ...base, glass: 5 });
    await choose(text + " ".repeat(SETTINGS_FILE_LIMIT - new TextEncoder().encode(text).length));
    expect(screen.queryByRole("alert")).toBeNull();
    answer("Übernehmen");
    expect(changes).toHaveLength(1);
    expect(changes[0]!.glass).toBe(5);
  });
});
