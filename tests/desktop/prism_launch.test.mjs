// The Prism play dialog in the real window against the real back end and the stand-in Prism
// Launcher: the hand-over saves the instance first, then starts Prism with the prepared instance.
import assert from "node:assert/strict";
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, describe, it } from "node:test";
import { BUILD, enterWorkspace, instanceRecord, startLauncher, waitFor } from "./webdriver.mjs";

const INSTANCE = instanceRecord("67e55044-10b1-426f-9247-bb680e5fe0c8", "Abenteuer", { cover: "alpine" });

describe("Prism play dialog in the window", () => {
  const root = mkdtempSync(join(tmpdir(), "kest-prism-desktop-"));
  let launcher;
  after(async () => {
    await launcher?.close();
    rmSync(root, { recursive: true, force: true });
  });

  it("saves, prepares the managed instance and starts Prism with it", async () => {
    const data = join(root, "data");
    const folder = join(data, "app.lumoclient.launcher");
    mkdirSync(folder, { recursive: true });
    const settings = { onboardingDone: true, glass: 75, motion: false, snapshots: false, displayName: "Spieler", updateChecks: false };
    writeFileSync(join(folder, "state.json"), JSON.stringify({ schemaVersion: 1, instances: [INSTANCE], settings }));
    const bin = join(root, "bin");
    mkdirSync(bin);
    const prism = join(bin, "prismlauncher");
    copyFileSync(join(BUILD, "stand-ins", "prismlauncher"), prism);
    chmodSync(prism, 0o755);
    writeFileSync(join(folder, "prism-path.json"), JSON.stringify({ executable: prism }));
    const record = join(root, "record.json");

    launcher = await startLauncher({ env: { XDG_DATA_HOME: data, KEST_STAND_IN_RECORD: record, KEST_STAND_IN_SLEEP_MS: "50" } });
    await enterWorkspace(launcher);

    await launcher.execute(`[...document.querySelectorAll('.sidebar button')].find((b) => b.getAttribute('aria-label') === '${INSTANCE.name} spielen').click()`);
    await waitFor(
      async () => launcher.execute("return document.querySelector('[role=dialog]')?.innerText.includes('Prism verbunden · automatisch erkannt') ?? false"),
      { timeout: 10000, what: "Prism found" },
    );
    await launcher.execute("document.querySelector('[role=dialog] .modal-actions .button.primary').click()");
    await waitFor(async () => launcher.execute("return !!document.querySelector('.prism-result, [role=dialog] [role=alert]')"), { timeout: 20000, what: "hand-over" });
    assert.equal(await launcher.execute("return document.querySelector('[role=dialog] [role=alert]')?.innerText ?? ''"), "");
    const result = await launcher.execute("return document.querySelector('.prism-result').innerText");
    const prismInstance = `Kest-${INSTANCE.id}`;
    assert.match(result, /An Prism übergeben\./);
    assert.ok(result.includes(join(folder, "prism", "instances", prismInstance, "minecraft")), result);

    await waitFor(async () => existsSync(record), { what: "the stand-in's record" });
    const started = JSON.parse(readFileSync(record, "utf8"));
    const args = started.argv ?? started.args;
    assert.ok(Array.isArray(args) && args[args.indexOf("--launch") + 1] === prismInstance, JSON.stringify(started));
    assert.equal(JSON.parse(readFileSync(join(folder, "state.json"), "utf8")).instances[0].id, INSTANCE.id);
  });
});
