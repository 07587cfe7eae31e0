import assert from "node:assert/strict";
import { existsSync, statSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";
import { freshBridgePerTest, INSTANCE_ID, instanceDir, snapshotTree, writeFiles } from "./content_fixtures.mjs";

const current = freshBridgePerTest();

const KIND = "Nur eindeutige Mod-JARs und Ressourcen-/Shader-ZIPs können umgeschaltet werden.";
const toggle = (paths, enabled) => current.bridge.call("set_content_enabled", { instanceId: INSTANCE_ID, paths, enabled });

describe("set_content_enabled", () => {
  it("switches off, off again, and on", async () => {
    const dir = instanceDir(current.home);
    writeFiles(dir, { "mods/a.JAR": "a", "resourcepacks/r.zip": "r", "shaderpacks/deep/s.zip": "s" });
    const paths = ["mods/a.JAR", "resourcepacks/r.zip", "shaderpacks/deep/s.zip"];
    assert.deepEqual(await toggle(paths, false), { ok: null });
    assert.deepEqual(Object.keys(snapshotTree(dir)).filter((p) => p.includes(".")).sort(),
      ["mods/a.JAR.disabled", "resourcepacks/r.zip.disabled", "shaderpacks/deep/s.zip.disabled"]);
    const off = snapshotTree(dir);
    assert.deepEqual(await toggle(paths, false), { ok: null });
    assert.deepEqual(snapshotTree(dir), off);
    assert.deepEqual(await toggle(paths, true), { ok: null });
    assert.deepEqual(Object.keys(snapshotTree(dir)).filter((p) => p.includes(".")).sort(), [...paths].sort());
  });

  it("makes the instance folder for an empty list and changes nothing", async () => {
    assert.deepEqual(await toggle([], true), { ok: null });
    assert.ok(statSync(instanceDir(current.home)).isDirectory());
  });

  const failures = [
    { name: "a target that exists", files: { "mods/a.jar": "a", "mods/a.jar.disabled": "old" }, paths: ["mods/a.jar"], enabled: false, err: "Die Zieldatei existiert bereits: mods/a.jar" },
    { name: "a missing source", files: {}, paths: ["mods/gone.jar"], enabled: true, err: "Inhaltsdatei fehlt: mods/gone.jar" },
    { name: "a source that is a folder", files: { "mods/dir.jar/x": "x" }, paths: ["mods/dir.jar"], enabled: false, err: "Inhaltsdatei fehlt: mods/dir.jar" },
    { name: "a zip among mods", files: { "mods/a.zip": "a" }, paths: ["mods/a.zip"], enabled: false, err: KIND },
    { name: "a jar among resource packs", files: { "resourcepacks/a.jar": "a" }, paths: ["resourcepacks/a.jar"], enabled: false, err: KIND },
    { name: "a config file", files: { "config/a.jar": "a" }, paths: ["config/a.jar"], enabled: false, err: KIND },
    { name: "a path in its switched-off form", files: { "mods/a.jar.disabled": "a" }, paths: ["mods/a.jar.disabled"], enabled: true, err: KIND },
    { name: "a folder name in other case", files: { "Mods/a.jar": "a" }, paths: ["MODS/A.JAR"], enabled: false, err: "Inhaltsdatei fehlt: MODS/A.JAR" },
    { name: "the same path twice in other case, after undoing the first", files: { "mods/a.jar": "a", "mods/A.jar": "A" }, paths: ["mods/a.jar", "mods/A.jar"], enabled: false, err: KIND },
    { name: "a later missing file undoes the earlier renames", files: { "mods/a.jar": "a", "shaderpacks/s.ZIP": "s" }, paths: ["mods/a.jar", "shaderpacks/s.ZIP", "mods/b.jar"], enabled: false, err: "Inhaltsdatei fehlt: mods/b.jar" },
    { name: "an unsafe path", files: { "mods/a.jar": "a" }, paths: ["mods/a.jar", "mods/../a.jar"], enabled: false, err: "Unsicherer Dateipfad im Modpack." },
  ];
  for (const c of failures) {
    it(`refuses ${c.name} and leaves the folder as it was`, async () => {
      const dir = instanceDir(current.home);
      writeFiles(dir, c.files);
      const before = snapshotTree(dir);
      assert.deepEqual(await toggle(c.paths, c.enabled), { err: c.err });
      assert.deepEqual(snapshotTree(dir), before);
    });
  }

  it("takes 5,000 paths and refuses 5,001 before the data folder is touched", { timeout: 60000 }, async () => {
    const dir = instanceDir(current.home);
    const files = {};
    const paths = Array.from({ length: 5000 }, (_, i) => `mods/m${i}.jar`);
    for (const path of paths) files[path] = "m";
    writeFiles(dir, files);
    assert.deepEqual(await toggle(paths, false), { ok: null });
    assert.ok(existsSync(join(dir, "mods/m4999.jar.disabled")));
    current.home.cleanup();
    assert.deepEqual(await toggle([...paths, "mods/one-more.jar"], true), { err: "Zu viele Moddateien." });
    assert.equal(existsSync(current.home.dataDir), false);
  });

  it("names a mistyped argument and changes nothing", async () => {
    const dir = instanceDir(current.home);
    writeFiles(dir, { "mods/a.jar": "a" });
    const reply = await current.bridge.call("set_content_enabled", { instanceId: INSTANCE_ID, paths: ["mods/a.jar", 5], enabled: false });
    assert.match(reply.err, /^invalid args `paths` for command `set_content_enabled`: /);
    assert.ok(existsSync(join(dir, "mods/a.jar")));
  });
});
