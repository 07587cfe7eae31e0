// The settings export in the real window: the page's download lands as "Kest-Einstellungen.json" in
// the user's download folder (here the home folder), and a second export does not overwrite the first.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { homedir, tmpdir } from "node:os";
import { join } from "node:path";
import { after, describe, it } from "node:test";
import { enterWorkspace, startLauncher, waitFor } from "./webdriver.mjs";

const click = (launcher, text) =>
  launcher.execute("[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[0]).click()", [text]);

describe("settings export in the window", () => {
  let launcher;
  after(async () => launcher?.close());

  it("saves the settings record as a file, with a new name for a second export", async () => {
    const folder = homedir();
    const first = join(folder, "Kest-Einstellungen.json");
    const second = join(folder, "Kest-Einstellungen (1).json");
    for (const file of [first, second]) rmSync(file, { force: true });

    const data = mkdtempSync(join(tmpdir(), "kest-export-data-"));
    mkdirSync(join(data, "app.lumoclient.launcher"));
    const settings = { onboardingDone: true, glass: 40, accent: "violet", motion: false, snapshots: true, displayName: "Spieler" };
    writeFileSync(join(data, "app.lumoclient.launcher", "state.json"), JSON.stringify({ schemaVersion: 1, instances: [], settings }));
    launcher = await startLauncher({ env: { XDG_DATA_HOME: data } });
    await enterWorkspace(launcher);
    await click(launcher, "Einstellungen");
    await click(launcher, "Dateien & Diagnose");
    await click(launcher, "Exportieren");
    await waitFor(() => existsSync(first) && readFileSync(first, "utf8").endsWith("}"), { what: "first export" });
    await click(launcher, "Exportieren");
    await waitFor(() => existsSync(second) && readFileSync(second, "utf8").endsWith("}"), { what: "second export" });

    const text = readFileSync(first, "utf8");
    const record = JSON.parse(text);
    assert.equal(text, JSON.stringify(record, null, 2));
    assert.deepEqual(
      { glass: record.glass, accent: record.accent, motion: record.motion, snapshots: record.snapshots, discordPresence: record.discordPresence },
      { glass: 40, accent: "violet", motion: false, snapshots: true, discordPresence: true },
    );
    assert.equal("instances" in record || "schemaVersion" in record, false);
    assert.equal(readFileSync(second, "utf8"), text);
    for (const file of [first, second]) rmSync(file, { force: true });
  });
});
