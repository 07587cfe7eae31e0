// The banner exchange through the bridge: the saved choice goes to the shared folder and to
// every managed Prism instance; the mod's status comes back.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, symlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";
import { withBridge } from "./harness.mjs";

const REVISION = "9b2f7c1e-3d4a-4e5f-8a6b-1c2d3e4f5a6b";
const SELECTION = `{"pixels":"","preset":"sunset","revision":"${REVISION}"}`;
const A = "67e55044-10b1-426f-9247-bb680e5fe0c8";
const B = "11111111-2222-4333-8444-555555555555";

function saveBanner(home, banner) {
  mkdirSync(home.dataDir, { recursive: true });
  writeFileSync(join(home.dataDir, "state.json"), JSON.stringify({ schemaVersion: 1, instances: [], settings: { banner } }));
}

function managed(home, folder, owner) {
  const dir = join(home.dataDir, "prism", "instances", folder);
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, "kest-managed.json"), JSON.stringify({ owner, files: {} }));
  return dir;
}

const shared = (home) => join(home.env.XDG_DATA_HOME, "KestClient");
const selectionIn = (dir) => join(dir, "minecraft", "config", "kest-banner-selection.json");

describe("apply_banner_selection", () => {
  it("writes the shared file and every managed instance, skipping other folders", async () => {
    await withBridge({}, async (bridge, home) => {
      saveBanner(home, { preset: "sunset", revision: REVISION, pixels: "ignored" });
      const a = managed(home, `Kest-${A}`, A);
      const b = managed(home, `Kest-${B}`, `{${B.toUpperCase()}}`);
      mkdirSync(join(home.dataDir, "prism", "instances", "Kest-abc"));
      mkdirSync(join(home.dataDir, "prism", "instances", "Other"));
      assert.deepEqual(await bridge.call("apply_banner_selection"), { ok: null });
      assert.equal(readFileSync(join(shared(home), "banner-selection.json"), "utf8"), SELECTION);
      assert.equal(readFileSync(selectionIn(a), "utf8"), SELECTION);
      assert.equal(readFileSync(selectionIn(b), "utf8"), SELECTION);
      assert.equal(existsSync(join(home.dataDir, "prism", "instances", "Kest-abc", "minecraft")), false);
    });
  });

  it("refuses a linked instance folder", async () => {
    await withBridge({}, async (bridge, home) => {
      saveBanner(home, { preset: "sunset", revision: REVISION });
      const real = managed(home, "elsewhere", A);
      symlinkSync(real, join(home.dataDir, "prism", "instances", `Kest-${A}`));
      assert.deepEqual(await bridge.call("apply_banner_selection"), {
        err: "Verknüpfungen innerhalb des Instanzpfads werden nicht unterstützt.",
      });
      assert.equal(existsSync(selectionIn(real)), false);
    });
  });

  it("refuses a missing banner and writes nothing", async () => {
    await withBridge({}, async (bridge, home) => {
      saveBanner(home, null);
      assert.deepEqual(await bridge.call("apply_banner_selection"), { err: "Banner-Motiv fehlt." });
      assert.equal(existsSync(join(shared(home), "banner-selection.json")), false);
    });
  });
});

describe("banner_status", () => {
  const cases = [
    { name: "no file", file: null, reply: { ok: { phase: "pending" } } },
    { name: "a synced status", file: '{"phase":"synced","revision":"r","modVersion":"0.3.0-test.12"}',
      reply: { ok: { modVersion: "0.3.0-test.12", phase: "synced", revision: "r" } } },
    { name: "a partly written file", file: '{"phase":"app', reply: { err: "EOF while parsing a string at line 1 column 13" } },
    { name: "a file of 4,097 bytes", file: "{}" + " ".repeat(4095), reply: { err: "Datei überschreitet die erlaubte Größe." } },
  ];
  for (const c of cases) {
    it(`answers ${c.name}`, async () => {
      await withBridge({}, async (bridge, home) => {
        if (c.file !== null) {
          mkdirSync(shared(home), { recursive: true });
          writeFileSync(join(shared(home), "banner-status.json"), c.file);
        }
        assert.deepEqual(await bridge.call("banner_status"), c.reply);
        assert.ok(existsSync(shared(home)));
      });
    });
  }
});
