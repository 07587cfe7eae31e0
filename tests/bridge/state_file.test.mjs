import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { withBridge as withOwnBridge } from "./harness.mjs";

const LIMIT = 33554432;
const UNKNOWN_FORMAT = "Unbekanntes Konfigurationsformat.";

// A valid document of exactly `size` bytes.
function documentOfSize(size) {
  const head = '{"schemaVersion":1,"pad":"';
  const tail = '"}';
  return head + "x".repeat(size - head.length - tail.length) + tail;
}

const temporaries = (dir) => (existsSync(dir) ? readdirSync(dir).filter((name) => name.startsWith(".tmp")) : []);

const withBridge = (body) => withOwnBridge({}, (bridge, home) => body(bridge, home, join(home.dataDir, "state.json")));

describe("load_state", () => {
  it("gives null and creates the data folder when nothing is stored", () =>
    withBridge(async (bridge, home) => {
      assert.deepEqual(await bridge.call("load_state", {}), { ok: null });
      assert.ok(statSync(home.dataDir).isDirectory());
    }));

  it("extra members, named like the injected arguments too, change nothing", () =>
    withBridge(async (bridge, home, statePath) => {
      assert.deepEqual(await bridge.call("load_state", { json: '{"schemaVersion":1}', locks: 5 }), { ok: null });
      mkdirSync(home.dataDir, { recursive: true });
      writeFileSync(statePath, '{"schemaVersion":1,"a":"ä"}');
      const plain = await bridge.call("load_state", {});
      assert.deepEqual(await bridge.call("load_state", { json: '{"schemaVersion":1}', locks: 5 }), plain);
      assert.deepEqual(plain, { ok: '{"schemaVersion":1,"a":"ä"}' });
    }));

  it("32 MiB loads, one byte more is refused and stays on disk", () =>
    withBridge(async (bridge, home, statePath) => {
      mkdirSync(home.dataDir, { recursive: true });
      writeFileSync(statePath, documentOfSize(LIMIT));
      const exact = await bridge.call("load_state", {});
      assert.equal(exact.ok?.length, LIMIT);
      writeFileSync(statePath, documentOfSize(LIMIT + 1));
      assert.deepEqual(await bridge.call("load_state", {}), {
        err: "Die lokale Konfiguration überschreitet 32 MB und wurde nicht geladen.",
      });
      assert.equal(statSync(statePath).size, LIMIT + 1);
    }));

  it("invalid UTF-8 on disk", () =>
    withBridge(async (bridge, home, statePath) => {
      mkdirSync(home.dataDir, { recursive: true });
      writeFileSync(statePath, Buffer.from([0x7b, 0x22, 0xc3, 0x28, 0x22, 0x7d]));
      assert.deepEqual(await bridge.call("load_state", {}), { err: "stream did not contain valid UTF-8" });
    }));

  it("a FIFO as state.json answers promptly and nothing hangs", () =>
    withBridge(async (bridge, home, statePath) => {
      mkdirSync(home.dataDir, { recursive: true });
      execFileSync("mkfifo", [statePath]);
      const started = Date.now();
      assert.deepEqual(await bridge.call("load_state", {}), { err: "Invalid argument (os error 22)" });
      // the backup copy refuses it as well
      assert.deepEqual(await bridge.call("save_state", { json: '{"schemaVersion":1}' }), { err: "Invalid argument (os error 22)" });
      assert.ok(Date.now() - started < 5000);
      assert.deepEqual(temporaries(home.dataDir), []);
    }));

  it("a FIFO as the backup answers promptly and is replaced by the backup", () =>
    withBridge(async (bridge, home, statePath) => {
      assert.deepEqual(await bridge.call("save_state", { json: '{"schemaVersion":1}' }), { ok: null });
      execFileSync("mkfifo", [join(home.dataDir, "state.backup.json")]);
      const started = Date.now();
      assert.deepEqual(await bridge.call("save_state", { json: '{"schemaVersion":1,"n":2}' }), { ok: null });
      assert.ok(Date.now() - started < 5000);
      assert.equal(readFileSync(statePath, "utf8"), '{"schemaVersion":1,"n":2}');
      assert.equal(readFileSync(join(home.dataDir, "state.backup.json"), "utf8"), '{"schemaVersion":1}');
    }));
});

describe("save_state", () => {
  it("the first save makes no backup, the second backs up the first bytes", () =>
    withBridge(async (bridge, home, statePath) => {
      const first = '{"schemaVersion":1,"instances":[]}';
      const second = ' {\n  "schemaVersion": 1,\n  "instances": [{"name": "ä\\u00e4"}]\n}\r\n\t';
      assert.deepEqual(await bridge.call("save_state", { json: first }), { ok: null });
      assert.equal(readFileSync(statePath, "utf8"), first);
      assert.equal(existsSync(join(home.dataDir, "state.backup.json")), false);
      assert.deepEqual(await bridge.call("save_state", { json: second }), { ok: null });
      assert.equal(readFileSync(statePath, "utf8"), second);
      assert.equal(readFileSync(join(home.dataDir, "state.backup.json"), "utf8"), first);
      assert.deepEqual(await bridge.call("load_state", {}), { ok: second });
      assert.deepEqual(temporaries(home.dataDir), []);
    }));

  it("32 MiB passes the size check; one byte more fails before anything is touched", async () => {
    await withBridge(async (bridge, home, statePath) => {
      assert.deepEqual(await bridge.call("save_state", { json: documentOfSize(LIMIT) }), { ok: null });
      assert.equal(statSync(statePath).size, LIMIT);
    });
    await withBridge(async (bridge, home) => {
      assert.deepEqual(await bridge.call("save_state", { json: documentOfSize(LIMIT + 1) }), {
        err: "Die lokale Konfiguration überschreitet 32 MB.",
      });
      assert.equal(existsSync(home.dataDir), false);
    });
  });

  const refused = [
    ['{"schemaVersion":1.0}', UNKNOWN_FORMAT],
    ['{"schemaVersion":1e0}', UNKNOWN_FORMAT],
    ['{"schemaVersion":"1"}', UNKNOWN_FORMAT],
    ["[]", UNKNOWN_FORMAT],
    ["{}", UNKNOWN_FORMAT],
    ['{"settings":{"schemaVersion":1}}', UNKNOWN_FORMAT],
    ['{"schemaVersion":1} {"schemaVersion":1}', "trailing characters at line 1 column 21"],
    ['{"schemaVersion":1}\n\u00a0', "trailing characters at line 2 column 1"],
    ['{"schemaVersion":1,}', "trailing comma at line 1 column 20"],
    ["", "EOF while parsing a value at line 1 column 0"],
    ["{'schemaVersion':1}", "key must be a string at line 1 column 2"],
    [`{"schemaVersion":1,"deep":${"[".repeat(127)}${"]".repeat(127)}}`, "recursion limit exceeded at line 1 column 153"],
    ["[".repeat(128) + "]".repeat(128), "recursion limit exceeded at line 1 column 128"],
  ];
  it("refused documents leave state.json and leave no temporary file", () =>
    withBridge(async (bridge, home, statePath) => {
      const stored = '{"schemaVersion":1}';
      assert.deepEqual(await bridge.call("save_state", { json: stored }), { ok: null });
      for (const [json, err] of refused) {
        assert.deepEqual(await bridge.call("save_state", { json }), { err }, json.slice(0, 40));
      }
      assert.equal(readFileSync(statePath, "utf8"), stored);
      assert.equal(existsSync(join(home.dataDir, "state.backup.json")), false);
      assert.deepEqual(temporaries(home.dataDir), []);
    }));

  it("schemaVersion 1 and nesting 127 are accepted", () =>
    withBridge(async (bridge, home, statePath) => {
      const nested = "[".repeat(126) + "]".repeat(126);
      for (const json of ['{"schemaVersion":1}', `{"schemaVersion":1,"deep":${nested}}`, "[".repeat(0) + '{"a":[],"schemaVersion":1}']) {
        assert.deepEqual(await bridge.call("save_state", { json }), { ok: null }, json.slice(0, 40));
        assert.equal(readFileSync(statePath, "utf8"), json);
      }
    }));

  it("a failed backup copy leaves state.json as it was", () =>
    withBridge(async (bridge, home, statePath) => {
      const first = '{"schemaVersion":1,"n":1}';
      assert.deepEqual(await bridge.call("save_state", { json: first }), { ok: null });
      // a folder in the backup's place can't be overwritten, whoever runs the test
      mkdirSync(join(home.dataDir, "state.backup.json"));
      const reply = await bridge.call("save_state", { json: '{"schemaVersion":1,"n":2}' });
      assert.match(reply.err, /\(os error \d+\)$/);
      assert.equal(readFileSync(statePath, "utf8"), first);
      assert.deepEqual(temporaries(home.dataDir), []);
    }));

  it("a non-string json argument names the key and the command", () =>
    withBridge(async (bridge, home) => {
      const reply = await bridge.call("save_state", { json: { schemaVersion: 1 } });
      assert.match(reply.err, /json/);
      assert.match(reply.err, /save_state/);
      assert.equal(existsSync(home.dataDir), false);
    }));
});
