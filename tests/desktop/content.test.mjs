// Content in the real window against the real back end: switching an installed file off and on in
// the instance folder, the back end's refusal shown unchanged, and imports through the chooser.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, unlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { buildZip } from "../../web/src/logic/content/fixtures/zip.mjs";
import { patternChunks, patternSha512, startHttpsServer, testCertificates } from "../bridge/https_services.mjs";
import { enterWorkspace, sleep, startLauncher, waitFor } from "./webdriver.mjs";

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

/** Starts the launcher on a data folder holding `text` as its state file, and enters the workspace. */
async function launchWith(root, text, env = {}) {
  const dataDir = join(root, "data", "app.lumoclient.launcher");
  mkdirSync(dataDir, { recursive: true });
  writeFileSync(join(dataDir, "state.json"), text);
  const launcher = await startLauncher({ env: { XDG_DATA_HOME: join(root, "data"), ...env } });
  await enterWorkspace(launcher);
  return launcher;
}

const openInstance = (launcher, name) =>
  launcher.execute(`[...document.querySelectorAll("*")].find((e) => e.children.length === 0 && e.textContent === arguments[0])?.click()`, [name]);

describe("content in the window", () => {
  let launcher, root, instanceDir, work;
  before(async () => {
    root = mkdtempSync(join(tmpdir(), "kest-content-"));
    instanceDir = join(root, "data", "app.lumoclient.launcher", "instances", INSTANCE);
    mkdirSync(join(instanceDir, "mods"), { recursive: true });
    writeFileSync(join(instanceDir, "mods", "sodium.jar"), "jar");
    work = join(root, "files");
    mkdirSync(work);
    launcher = await launchWith(root, documentText);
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
    await openInstance(launcher, "Echt");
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
    await waitFor(async () => (await switchState()) === "true", { what: "the instance page with its switch on, as the test before left it" });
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

describe("installing in the window from the local CDN stand-in", () => {
  const LENGTH = 3 * 1024 * 1024;
  const GOOD = "0f2d7a10-5b7e-4c1d-9a3b-2e4f6a8b0c1d";
  const BAD = "1a2b3c4d-5e6f-4a1b-8c2d-3e4f5a6b7c8d";
  const planned = (sha512) => ({
    ...item,
    id: "gvQqBUqZ",
    title: "Lithium",
    status: "planned",
    files: [{ path: "mods/lithium.jar", url: `${CDN}/data/gvQqBUqZ/versions/AbCdEf12/lithium.jar`, sha512 }],
  });
  const instance = (id, name, sha512) => ({
    id, name, version: "1.21.1", loader: "fabric", memory: 4, cover: "alpine", createdAt: "2026-01-01T00:00:00.000Z",
    content: [planned(sha512)], overrides: [{ path: "options.txt", data: Buffer.from("fov:70").toString("base64") }],
  });
  let launcher, root, cdn;
  before(async () => {
    root = mkdtempSync(join(tmpdir(), "kest-install-"));
    // the body streams in 12 pieces over about 1.2 s, longer than the 200 ms between progress events
    cdn = await startHttpsServer(async (req, res) => {
      res.writeHead(200, { "content-type": "application/java-archive", "content-length": String(LENGTH) });
      for (const chunk of patternChunks(LENGTH, 256 * 1024)) {
        res.write(chunk);
        await sleep(100);
      }
      res.end();
    });
    const text = JSON.stringify({
      schemaVersion: 1,
      instances: [instance(GOOD, "Gut", patternSha512(LENGTH)), instance(BAD, "Falsch", "ab".repeat(64))],
      settings: { onboardingDone: true, glass: 75, motion: true, snapshots: false, displayName: "Spieler" },
    });
    launcher = await launchWith(root, text, { KEST_TEST_CA: testCertificates().caFile, KEST_TEST_CONNECT_TO: cdn.connectTo() });
    await launcher.execute(`
      window.__progress = [];
      window.__KEST_SHELL__.listen("download-progress", (event) => window.__progress.push(event.payload));`);
  });
  after(async () => {
    await launcher?.close();
    await cdn?.close();
    rmSync(root, { recursive: true, force: true });
  });

  const run = (script, ...args) => launcher.execute(script, args);
  const notice = () => run(`return document.querySelector(".toast")?.innerText.trim() ?? ""`);
  const install = () => run(`[...document.querySelectorAll("button")].find((b) => b.textContent === "Dateien installieren").click()`);

  it("streams the file with progress events, then installs it with its overrides and marks it installed", async () => {
    await openInstance(launcher, "Gut");
    await waitFor(() => run(`return [...document.querySelectorAll("button")].some((b) => b.textContent === "Dateien installieren")`), { what: "install button" });
    await install();
    await waitFor(() => run(`return document.body.innerText.includes("Dateien werden heruntergeladen und geprüft …")`), { what: "busy text" });
    await waitFor(async () => (await notice()) === "Dateien installiert und Prüfsummen kontrolliert.", { timeout: 20000, what: "installed notice" });
    const progress = await run("return window.__progress");
    assert.ok(progress.length >= 2, JSON.stringify(progress));
    assert.ok(progress.every((p) => p.jobId === progress[0].jobId && p.index === 0 && p.totalBytes === LENGTH));
    assert.ok(progress.every((p, i) => i === 0 || p.bytes >= progress[i - 1].bytes));
    const dir = join(root, "data", "app.lumoclient.launcher", "instances", GOOD);
    assert.ok(existsSync(join(dir, "mods", "lithium.jar")));
    assert.equal(readFileSync(join(dir, "options.txt"), "utf8"), "fov:70");
    assert.equal(await run(`return document.querySelectorAll(".content-row.installed").length`), 1);
  });

  it("reports the back end's checksum failure, writes no overrides and keeps the content planned", async () => {
    await openInstance(launcher, "Falsch");
    await waitFor(() => run(`return [...document.querySelectorAll("button")].some((b) => b.textContent === "Dateien installieren")`), { what: "install button" });
    await install();
    await waitFor(async () => (await notice()).startsWith("Installation fehlgeschlagen: "), { timeout: 20000, what: "failure notice" });
    const dir = join(root, "data", "app.lumoclient.launcher", "instances", BAD);
    assert.equal(existsSync(join(dir, "mods", "lithium.jar")), false);
    assert.equal(existsSync(join(dir, "options.txt")), false);
    assert.equal(await run(`return document.querySelectorAll(".content-row.planned").length`), 1);
  });
});
