// Content in the page with the recording stand-in: imports of crafted and valid archives, export and
// re-import, installing with progress, switching content, the new-instance dialog and the cover picture.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { buildZip } from "../src/logic/content/fixtures/zip.mjs";
import { documentWith, instanceRecord, openLauncher, savedWhen, withDistBrowser } from "./harness.mjs";

const CDN = "https://cdn.modrinth.com";
const SHA = "0123456789abcdef".repeat(8);
const account = { id: "0123456789abcdef0123456789abcdef", name: "Spieler", skin: null, skinModel: "default", authenticatedAt: 1 };

const shared = withDistBrowser();

async function desktop(instances = [], replies = {}) {
  const app = await openLauncher(shared.browser, shared.server.url, {
    desktop: true,
    replies: {
      load_state: { ok: documentWith(instances) },
      restore_account: { ok: account },
      get_game_manifest: {
        ok: { versions: [{ id: "24w33a", type: "snapshot" }, { id: "1.21.1", type: "release" }, { id: "1.20.1", type: "release" }, { id: "1.20-pre1", type: "snapshot" }, { id: "b1.7.3", type: "old_beta" }] },
      },
      ...replies,
    },
  });
  await app.page.locator(".workspace").waitFor();
  return app;
}

const toast = (page) => page.locator(".toast");
async function noticeIs(page, text) {
  await page.locator(".toast", { hasText: text }).waitFor();
  assert.equal((await toast(page).innerText()).trim(), text);
}

const packFile = (path, extra = {}) => ({
  path,
  hashes: { sha512: SHA },
  downloads: [`${CDN}/data/AAAAAAAA/versions/BBBBBBBB/${path.split("/").pop()}`],
  ...extra,
});
const index = (change = {}) => ({
  formatVersion: 1,
  game: "minecraft",
  name: "Abenteuer",
  versionId: "2.0",
  dependencies: { minecraft: "1.21.1", "fabric-loader": "0.16.5" },
  files: [packFile("mods/sodium.jar")],
  ...change,
});
const pack = (indexValue, entries = []) =>
  Buffer.from(buildZip([{ name: "modrinth.index.json", data: JSON.stringify(indexValue) }, ...entries]));

async function choose(page, name, buffer) {
  // the driver takes larger files only from disk
  if (buffer.length > 32 * 1024 * 1024) {
    const dir = await mkdtemp(join(tmpdir(), "kest-import-"));
    await writeFile(join(dir, name), buffer);
    await page.setInputFiles("input[data-import-chooser]", join(dir, name));
    await rm(dir, { recursive: true });
    return;
  }
  await page.setInputFiles("input[data-import-chooser]", { name, mimeType: "application/octet-stream", buffer });
}

const savedInstances = async (app) => {
  const saves = await app.calls("save_state");
  return saves.length === 0 ? [] : JSON.parse(saves.at(-1).args.json).instances;
};

describe("importing archives", () => {
  it("refuses each crafted archive with its notice, adds no instance and keeps the page alive", async () => {
    const app = await desktop();
    const { page } = app;
    const cases = [
      ["no index", Buffer.from(buildZip([{ name: "overrides/a.txt", data: "a" }])), "In dieser Datei fehlt modrinth.index.json."],
      ["path out of the folder", pack(index(), [{ name: "overrides/../a.txt", data: "a" }]), "Das Modpack enthält einen ungültigen Konfigurationspfad."],
      ["case duplicates", pack(index({ files: [packFile("mods/A.jar"), packFile("mods/a.jar")] })), "Das Modpack enthält einen ungültigen oder doppelten Dateipfad."],
      ["reserved name", pack(index({ files: [packFile("mods/nul.jar")] })), "Das Modpack enthält einen ungültigen oder doppelten Dateipfad."],
      ["foreign download", pack(index({ files: [packFile("mods/a.jar", { downloads: ["https://example.com/a.jar"] })] })), "Dieses Modpack enthält Downloads außerhalb des Modrinth-CDNs. Diese werden derzeit nicht unterstützt."],
      ["plain http", pack(index({ files: [packFile("mods/a.jar", { downloads: ["http://cdn.modrinth.com/a.jar"] })] })), "Dieses Modpack enthält Downloads außerhalb des Modrinth-CDNs. Diese werden derzeit nicht unterstützt."],
      ["10,001 entries", Buffer.from(buildZip([{ name: "modrinth.index.json", data: JSON.stringify(index()) }, ...Array.from({ length: 10_000 }, (_, i) => ({ name: `x/${i}`, method: 0 }))])), "Das entpackte Modpack überschreitet das Größenlimit."],
      ["declared size over the limit", pack(index(), [{ name: "mods/big.jar", data: "x", declaredSize: 33_554_433 }]), "Das entpackte Modpack überschreitet das Größenlimit."],
      ["inflates beyond its declared size", pack(index(), [{ name: "overrides/a.txt", data: "a".repeat(100_000), declaredSize: 100 }]), "invalid zip data"],
      ["quilt", pack(index({ dependencies: { minecraft: "1.21.1", "quilt-loader": "0.26" } })), "Quilt-Modpacks werden in dieser Version noch nicht unterstützt."],
      ["64 MiB and one byte", Buffer.alloc(64 * 1024 * 1024 + 1), "Das Modpack ist größer als 64 MB. Bitte verwende ein kleineres .mrpack."],
      ["upper-case ending", pack(index()), "Bitte wähle eine .mrpack-, .kest.json- oder .lumo.json-Datei.", "pack.MRPACK"],
    ];
    for (const [what, bytes, message, name = `${what}.mrpack`] of cases) {
      await choose(page, name, bytes);
      await noticeIs(page, `Import fehlgeschlagen: ${message}`);
      await page.locator(".operation-banner, [role=status]", { hasText: "Modpack wird geprüft" }).waitFor({ state: "detached" });
    }
    await page.waitForTimeout(400);
    assert.deepEqual(await savedInstances(app), []);
    assert.deepEqual(await app.calls("install_files"), []);
    assert.deepEqual(app.errors, []);
    await app.close();
  });

  it("imports a valid pack with both override folders and an optional file, installs it, and re-imports its export alike", async () => {
    const app = await desktop();
    const { page } = app;
    const bytes = pack(
      index({
        files: [
          packFile("mods/sodium.jar"),
          packFile("mods/optional.jar", { env: { client: "optional" } }),
          packFile("resourcepacks/clear.zip", { downloads: ["https://example.com/c.zip", `${CDN}/rp/clear.zip`] }),
        ],
      }),
      [
        { name: "overrides/options.txt", data: "fov:70" },
        { name: "overrides/config/", data: "" },
        { name: "client-overrides/options.txt", data: "fov:90" },
        { name: "client-overrides/config/iris.properties", data: "shaders=on" },
      ],
    );
    await choose(page, "Abenteuer.mrpack", bytes);
    await noticeIs(page, "Dateien installiert und Prüfsummen kontrolliert.");
    const [install] = await app.calls("install_files");
    assert.deepEqual(install.args.files.map((file) => [file.path, file.url]), [
      ["mods/sodium.jar", `${CDN}/data/AAAAAAAA/versions/BBBBBBBB/sodium.jar`],
      ["resourcepacks/clear.zip", `${CDN}/rp/clear.zip`],
    ]);
    const [overrides] = await app.calls("write_overrides");
    assert.deepEqual(overrides.args.files, [
      { path: "options.txt", data: Buffer.from("fov:90").toString("base64") },
      { path: "config/iris.properties", data: Buffer.from("shaders=on").toString("base64") },
    ]);
    assert.equal(await page.locator(".content-row.installed").count(), 2);

    const download = page.waitForEvent("download");
    await page.getByRole("button", { name: "Exportieren" }).click();
    const file = await download;
    assert.equal(file.suggestedFilename(), "Abenteuer.kest.json");
    const exported = await readFile(await file.path(), "utf8");
    await choose(page, "Abenteuer.kest.json", Buffer.from(exported));
    await page.waitForFunction(() => window.__standIn.calls.filter((c) => c.name === "install_files").length === 2);
    // the copy is saved once its install has ended: the same as the original but for its ID and time
    const same = (instance) => JSON.stringify({ ...instance, id: "", createdAt: "" });
    const [first, second] = (
      await savedWhen(app, ({ instances }) => instances.length === 2 && same(instances[1]) === same(instances[0]), "the imported copy equal to the original")
    ).instances;
    assert.notEqual(first.id, second.id);
    assert.deepEqual(app.errors, []);
    await app.close();
  });
});

describe("installing and switching", () => {
  const planned = (id, title, path) => ({
    id,
    title,
    versionId: "Ver00001",
    versionName: "1.0",
    type: "mod",
    files: [{ path, url: `${CDN}/data/${id}/${path}`, sha512: SHA }],
    status: "planned",
    enabled: true,
  });

  it("shows the busy text while install_files runs, moves statuses only on success, and reports failures", async () => {
    const world = instanceRecord({ name: "Technik", content: [planned("AAAAAAAA", "Sodium", "mods/sodium.jar"), planned("BBBBBBBB", "Lithium", "mods/lithium.jar")] });
    const app = await desktop([world], { install_files: "hold" });
    const { page } = app;
    await page.getByText("Technik").first().click();
    await page.getByRole("button", { name: "Dateien installieren" }).click();
    await page.getByText("Dateien werden heruntergeladen und geprüft …").waitFor();
    const [install] = await app.calls("install_files");
    await page.evaluate((jobId) => window.__standIn.emit("download-progress", { jobId, index: 1, bytes: 1048576, totalBytes: 2097152 }), install.args.jobId);
    assert.ok(await page.getByRole("switch", { name: "Sodium aktivieren" }).isDisabled());
    await app.release("install_files", { err: "Ein Download läuft bereits." });
    await noticeIs(page, "Installation fehlgeschlagen: Ein Download läuft bereits.");
    assert.equal(await page.locator(".content-row.planned").count(), 2);

    await app.setReply("install_files", { ok: null });
    await page.getByRole("button", { name: "Dateien installieren" }).click();
    await noticeIs(page, "Dateien installiert und Prüfsummen kontrolliert.");
    assert.equal(await page.locator(".content-row.installed").count(), 2);
    assert.deepEqual(app.errors, []);
    await app.close();
  });

  it("switches an installed item through the back end and shows its refusal unchanged", async () => {
    const item = { ...planned("AAAAAAAA", "Sodium", "mods/sodium.jar"), status: "installed" };
    const waiting = planned("BBBBBBBB", "Lithium", "mods/lithium.jar");
    const world = instanceRecord({ name: "Schalter", content: [item, waiting] });
    const app = await desktop([world], { set_content_enabled: "hold" });
    const { page } = app;
    await page.getByText("Schalter").first().click();
    await page.getByRole("switch", { name: "Sodium aktivieren" }).click();
    await page.getByText("Inhalte werden deaktiviert …").waitFor();
    assert.deepEqual((await app.calls("set_content_enabled")).map((c) => c.args), [{ instanceId: world.id, paths: ["mods/sodium.jar"], enabled: false }]);
    await app.release("set_content_enabled", { ok: null });
    await page.locator(".content-row.disabled").waitFor();

    await app.setReply("set_content_enabled", { err: "Bitte den laufenden Download abwarten." });
    await page.getByRole("switch", { name: "Sodium aktivieren" }).click();
    await noticeIs(page, "Bitte den laufenden Download abwarten.");
    assert.equal(await page.getByRole("switch", { name: "Sodium aktivieren" }).getAttribute("aria-checked"), "false");

    // a planned item changes only its flag
    await page.getByRole("switch", { name: "Lithium aktivieren" }).click();
    await page.waitForFunction(() => document.querySelectorAll(".content-row.disabled").length === 2);
    assert.equal((await app.calls("set_content_enabled")).length, 2);
    assert.deepEqual(app.errors, []);
    await app.close();
  });
});
