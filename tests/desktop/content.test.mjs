// Content in the real window against the real back end: switching an installed file off and on in
// the instance folder, the back end's refusal shown unchanged, and imports through the chooser.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, rmSync, unlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { buildZip } from "../../web/src/logic/content/fixtures/zip.mjs";
import { startLauncher, waitFor } from "./webdriver.mjs";

const INSTANCE = "67e55044-10b1-426f-9247-bb680e5fe0c8";
const SHA = "0123456789abcdef".repeat(8);
const CDN = "https://cdn.modrinth.com";

const item = {
  id: "AANRu8fh",
  title: "Sodium",
  versionId: "Xy12Zw34",
  versionName: "0.6.0",
  type: "mod",
  files: [{ path: "mods/sodium.jar", url: `${CDN}/data/AANRu8fh/versions/Xy12Zw34/sodium.jar`, sha512: SHA }],
  status: "installed",
  enabled: true,
};
const documentText = JSON.stringify({
  schemaVersion: 1,
  instances: [{ id: INSTANCE, name: "Echt", version: "1.21.1", loader: "fabric", memory: 4, cover: "alpine", createdAt: "2026-01-01T00:00:00.000Z", content: [item] }],
  settings: { onboardingDone: true, glass: 75, motion: true, snapshots: false, displayName: "Spieler" },
});

describe("content in the window", () => {
  let launcher, root, instanceDir, work;
  before(async () => {
    root = mkdtempSync(join(tmpdir(), "kest-content-"));
    const dataDir = join(root, "data", "app.lumoclient.launcher");
    instanceDir = join(dataDir, "instances", INSTANCE);
    mkdirSync(join(instanceDir, "mods"), { recursive: true });
    writeFileSync(join(instanceDir, "mods", "sodium.jar"), "jar");
    writeFileSync(join(dataDir, "state.json"), documentText);
    work = join(root, "files");
    mkdirSync(work);
    launcher = await startLauncher({ env: { XDG_DATA_HOME: join(root, "data") } });
    await waitFor(
      () =>
        launcher.execute(`
          if (document.querySelector(".workspace")) return true;
          [...document.querySelectorAll("button")].find((b) => /Ohne Anmeldung/.test(b.textContent))?.click();
          return false;`),
      { timeout: 20000, what: "workspace" },
    );
  });
  after(async () => {
    await launcher?.close();
    rmSync(root, { recursive: true, force: true });
  });

  const run = (script, ...args) => launcher.execute(script, args);
  const notice = () => run(`return document.querySelector(".toast")?.innerText.trim() ?? ""`);
  const switchState = () => run(`return document.querySelector('[aria-label="Sodium aktivieren"]')?.getAttribute("aria-checked")`);
  const clickSwitch = () => run(`document.querySelector('[aria-label="Sodium aktivieren"]').click()`);

  it("switches the installed file off and on in the instance folder", async () => {
    await run(`[...document.querySelectorAll("*")].find((e) => e.children.length === 0 && e.textContent === "Echt")?.click()`);
    await waitFor(async () => (await switchState()) === "true", { what: "instance page" });
    await clickSwitch();
    await waitFor(() => existsSync(join(instanceDir, "mods", "sodium.jar.disabled")), { what: "file switched off" });
    assert.equal(existsSync(join(instanceDir, "mods", "sodium.jar")), false);
    await waitFor(async () => (await switchState()) === "false", { what: "switch off" });
    await clickSwitch();
    await waitFor(() => existsSync(join(instanceDir, "mods", "sodium.jar")), { what: "file switched on" });
    await waitFor(async () => (await switchState()) === "true", { what: "switch on" });
  });

  it("shows the back end's refusal unchanged and keeps the switch", async () => {
    unlinkSync(join(instanceDir, "mods", "sodium.jar"));
    await clickSwitch();
    const text = await waitFor(notice, { what: "notice" });
    assert.ok(text.length > 0 && !text.startsWith("Installation"), text);
    assert.equal(await switchState(), "true");
  });

  const index = (files) => ({ formatVersion: 1, game: "minecraft", name: "Echtpack", versionId: "1.0", dependencies: { minecraft: "1.21.1", "fabric-loader": "0.16.5" }, files });
  const file = { path: "mods/lithium.jar", hashes: { sha512: SHA }, downloads: [`${CDN}/data/gvQqBUqZ/versions/AbCdEf12/lithium.jar`] };
  async function choose(name, bytes) {
    const path = join(work, name);
    writeFileSync(path, bytes);
    await launcher.chooseFile("input[data-import-chooser]", path);
  }

  it("refuses a crafted archive chosen in the window with its notice", async () => {
    await choose("fremd.mrpack", buildZip([{ name: "modrinth.index.json", data: JSON.stringify(index([{ ...file, downloads: ["https://example.com/l.jar"] }])) }]));
    await waitFor(async () => (await notice()).startsWith("Import fehlgeschlagen: "), { what: "import notice" });
    assert.equal(await notice(), "Import fehlgeschlagen: Dieses Modpack enthält Downloads außerhalb des Modrinth-CDNs. Diese werden derzeit nicht unterstützt.");
  });

  it("imports a valid archive and keeps its content planned when the back end cannot download it", async () => {
    await choose("echt.mrpack", buildZip([{ name: "modrinth.index.json", data: JSON.stringify(index([file])) }, { name: "overrides/options.txt", data: "fov:70" }]));
    await waitFor(async () => (await notice()).startsWith("Installation fehlgeschlagen: "), { timeout: 60000, what: "install notice" });
    assert.equal(await run(`return document.querySelectorAll(".content-row.planned").length`), 1);
    assert.match(await run(`return document.body.innerText`), /Echtpack/);
  });
});
