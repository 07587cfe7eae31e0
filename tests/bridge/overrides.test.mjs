import assert from "node:assert/strict";
import { existsSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";
import { freshBridgePerTest, INSTANCE_ID, instanceDir, snapshotTree, tmpEntries, writeFiles } from "./content_fixtures.mjs";

const current = freshBridgePerTest();

const write = (files) => current.bridge.call("write_overrides", { instanceId: INSTANCE_ID, files });
const b64 = (text) => Buffer.from(text).toString("base64");

const INVALID = "Ungültiger Dateipfad.";
const UNSAFE = "Unsicherer Dateipfad im Modpack.";

describe("the path rule at its boundaries", () => {
  const cases = [
    { name: "empty", path: "", err: INVALID },
    { name: "239 bytes", path: "config/" + "a".repeat(228) + ".txt" },
    { name: "240 bytes", path: "config/" + "a".repeat(229) + ".txt", err: INVALID },
    { name: "120 two-byte letters (240 bytes)", path: "ä".repeat(120), err: INVALID },
    { name: "119 two-byte letters and one more byte (239 bytes)", path: "ä".repeat(119) + "x" },
    { name: "three-byte letters", path: "config/€€€.txt" },
    { name: "drive letter before a parent segment", path: "C:/../x", err: INVALID },
    { name: "backslash", path: "mods\\x.jar", err: INVALID },
    { name: "NUL", path: "mods/a\u0000.jar", err: INVALID },
    { name: "leading separator", path: "/mods/a.jar", err: UNSAFE },
    { name: "doubled separator", path: "mods//a.jar", err: UNSAFE },
    { name: "parent segment", path: "mods/../a", err: UNSAFE },
    { name: "three dots", path: "a/...", err: UNSAFE },
    { name: "trailing space", path: "mods/a.jar ", err: UNSAFE },
    { name: "star", path: "mods/*.jar", err: UNSAFE },
    { name: "con", path: "con", err: UNSAFE },
    { name: "CON with extension", path: "config/CON.json", err: UNSAFE },
    { name: "nul.tar.gz", path: "nul.tar.gz", err: UNSAFE },
    { name: "Lpt1", path: "mods/Lpt1", err: UNSAFE },
    { name: "con .txt", path: "con .txt" },
    { name: "COM0", path: "COM0" },
    { name: "CONSOLE", path: "CONSOLE" },
    { name: "com10.jar", path: "mods/com10.jar" },
    { name: "hidden file", path: "config/.hidden" },
    { name: "outside the content folders", path: "options.txt" },
  ];
  for (const c of cases) {
    it(`${c.name}: ${c.err ?? "passes"}`, async () => {
      const reply = await write([{ path: c.path, data: b64("x") }]);
      if (c.err) {
        assert.deepEqual(reply, { err: c.err });
        assert.deepEqual(snapshotTree(instanceDir(current.home)), {});
      } else {
        assert.deepEqual(reply, { ok: null });
        assert.equal(readFileSync(join(instanceDir(current.home), c.path), "utf8"), "x");
      }
    });
  }
});

describe("write_overrides", () => {
  it("writes files in both record forms and replaces an existing one", async () => {
    const dir = instanceDir(current.home);
    writeFiles(dir, { "config/a.json": "old" });
    assert.deepEqual(await write([{ path: "config/a.json", data: b64("{\"new\":1}") }, ["options.txt", b64("fov:90")], { path: "empty.txt", data: "" }]), { ok: null });
    assert.equal(readFileSync(join(dir, "config/a.json"), "utf8"), "{\"new\":1}");
    assert.equal(readFileSync(join(dir, "options.txt"), "utf8"), "fov:90");
    assert.equal(statSync(join(dir, "empty.txt")).size, 0);
    assert.deepEqual(tmpEntries(dir), []);
  });

  it("replies null to an empty list", async () => {
    assert.deepEqual(await write([]), { ok: null });
    assert.deepEqual(snapshotTree(instanceDir(current.home)), {});
  });

  it("takes 10,000 files and refuses 10,001 after the instance folder exists", { timeout: 60000 }, async () => {
    const files = Array.from({ length: 10000 }, (_, i) => ({ path: `config/many/${i}.txt`, data: "" }));
    assert.deepEqual(await write(files), { ok: null });
    assert.ok(existsSync(join(instanceDir(current.home), "config/many/9999.txt")));
    current.home.cleanup();
    files.push({ path: "config/many/10000.txt", data: "" });
    assert.deepEqual(await write(files), { err: "Zu viele eingebettete Dateien." });
    assert.ok(statSync(instanceDir(current.home)).isDirectory());
    assert.deepEqual(snapshotTree(instanceDir(current.home)), {});
  });

  it("takes 2 MiB decoded in total and refuses one byte more, on the file that passes it", async () => {
    const half = Buffer.alloc(1024 * 1024, 7).toString("base64");
    assert.deepEqual(await write([{ path: "a.bin", data: half }, { path: "b.bin", data: half }]), { ok: null });
    const before = snapshotTree(instanceDir(current.home));
    assert.deepEqual(await write([{ path: "c.bin", data: half }, { path: "d.bin", data: half }, { path: "e.bin", data: "QQ==" }]), {
      err: "Eingebettete Dateien überschreiten 2 MB.",
    });
    assert.deepEqual(snapshotTree(instanceDir(current.home)), before);
  });

  describe("refusals leave every existing file untouched", () => {
    const cases = [
      { name: "the same path in other case", files: [{ path: "config/A.json", data: b64("1") }, { path: "CONFIG/a.JSON", data: b64("2") }], err: "Doppelter Konfigurationspfad." },
      { name: "base64 without padding", files: [{ path: "config/A.json", data: b64("1") }, { path: "b", data: "QQ" }], err: "Invalid padding" },
      { name: "a bad symbol", files: [{ path: "config/A.json", data: b64("1") }, { path: "b", data: "QU#D" }], err: "Invalid symbol 35, offset 2." },
      { name: "a line break", files: [{ path: "b", data: "QUJD\n" }], err: "Invalid symbol 10, offset 4." },
      { name: "a lone symbol", files: [{ path: "b", data: "QUJDR" }], err: "Invalid input length: 5" },
      { name: "non-zero unused bits", files: [{ path: "b", data: "QR==" }], err: "Invalid last symbol 82, offset 1." },
      { name: "the URL-safe alphabet", files: [{ path: "b", data: "-_-_" }], err: "Invalid symbol 45, offset 0." },
      { name: "a folder at a later path", files: [{ path: "config/A.json", data: b64("1") }, { path: "config/sub", data: b64("2") }], err: "Ein Zielpfad ist bereits ein Ordner." },
    ];
    for (const c of cases) {
      it(c.name, async () => {
        const dir = instanceDir(current.home);
        writeFiles(dir, { "config/A.json": "old", "config/sub/keep.txt": "keep" });
        const before = snapshotTree(dir);
        assert.deepEqual(await write(c.files), { err: c.err });
        assert.deepEqual(snapshotTree(dir), before);
        assert.deepEqual(tmpEntries(dir), []);
      });
    }
  });

  it("names the record in its argument errors", async () => {
    const reply = await write([{ path: "a" }]);
    assert.equal(reply.err, "invalid args `files` for command `write_overrides`: missing field `data`");
    assert.equal(existsSync(join(current.home.dataDir, "instances")), false);
  });
});
