import assert from "node:assert/strict";
import { existsSync, mkdirSync, readdirSync, readFileSync, symlinkSync, writeFileSync, chmodSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { makeHome, startBridge, withBridge } from "./harness.mjs";
import { LOWER, REFUSED_IDS } from "./refused_ids.mjs";

const LINK_TEXT = "Verknüpfungen innerhalb des Instanzpfads werden nicht unterstützt.";

// A stand-in xdg-open first on PATH that appends its arguments, one per line, to a log.
function standInOpener(home) {
  const bin = join(home.root, "bin");
  mkdirSync(bin, { recursive: true });
  const log = join(home.root, "xdg-open.log");
  writeFileSync(join(bin, "xdg-open"), `#!/bin/sh\nfor a in "$@"; do printf '%s\\n' "$a" >> "${log}"; done\n`);
  chmodSync(join(bin, "xdg-open"), 0o755);
  return { env: { PATH: `${bin}:${process.env.PATH}` }, log };
}

// The opener runs detached: wait (bounded) until it has written `count` lines.
async function openedFolders(log, count) {
  for (let i = 0; i < 100; i++) {
    if (existsSync(log)) {
      const lines = readFileSync(log, "utf8").split("\n").filter(Boolean);
      if (lines.length >= count) return lines;
    }
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  return existsSync(log) ? readFileSync(log, "utf8").split("\n").filter(Boolean) : [];
}

describe("instance IDs", () => {
  let home, bridge, opener;
  before(() => {
    home = makeHome();
    opener = standInOpener(home);
    bridge = startBridge({ home, env: opener.env });
  });
  after(async () => {
    await bridge.close();
    home.cleanup();
  });

  // first, so that nothing else has created the data folder yet
  it("malformed IDs fail and create nothing, not even the data folder", async () => {
    for (const [name, id] of REFUSED_IDS) {
      assert.deepEqual(await bridge.call("open_instance_folder", { instanceId: id }), { err: "Ungültige Instanz-ID." }, name);
    }
    assert.equal(existsSync(home.dataDir), false);
    assert.deepEqual(await openedFolders(opener.log, 1), []);
  });

  it("the content commands refuse them before they lock or create anything", async () => {
    const commands = {
      install_files: (instanceId) => ({ instanceId, jobId: "job", files: [] }),
      write_overrides: (instanceId) => ({ instanceId, files: [] }),
      set_content_enabled: (instanceId) => ({ instanceId, paths: [], enabled: false }),
    };
    for (const [command, args] of Object.entries(commands)) {
      for (const [name, id] of REFUSED_IDS) {
        assert.deepEqual(await bridge.call(command, args(id)), { err: "Ungültige Instanz-ID." }, `${command}, ${name}`);
        assert.deepEqual(readdirSync(home.env.XDG_DATA_HOME), [], `${command}, ${name}`);
      }
    }
  });

  it("the four forms in any case open one lower-case folder", async () => {
    const forms = [
      LOWER,
      LOWER.toUpperCase(),
      LOWER.replaceAll("-", ""),
      LOWER.replaceAll("-", "").toUpperCase(),
      `{${LOWER}}`,
      `{${LOWER.toUpperCase()}}`,
      `urn:uuid:${LOWER}`,
      `URN:UUID:${LOWER.toUpperCase()}`,
    ];
    for (const id of forms) assert.deepEqual(await bridge.call("open_instance_folder", { instanceId: id }), { ok: null }, id);
    const folder = join(home.dataDir, "instances", LOWER);
    assert.deepEqual(readdirSync(join(home.dataDir, "instances")), [LOWER]);
    assert.deepEqual(await openedFolders(opener.log, forms.length), Array(forms.length).fill(folder));
  });

  it("the data folder is created, then opened", async () => {
    const before = (await openedFolders(opener.log, 0)).length;
    assert.deepEqual(await bridge.call("open_data_folder", {}), { ok: null });
    const lines = await openedFolders(opener.log, before + 1);
    assert.equal(lines.at(-1), home.dataDir);
  });
});

describe("no file manager", () => {
  it("gives the fixed text for the data folder and the system's text for an instance", () =>
    // a PATH without xdg-open
    withBridge({ prepare: (home) => ({ PATH: join(home.root, "empty") }) }, async (bridge, home) => {
      assert.deepEqual(await bridge.call("open_data_folder", {}), { err: "Der Launcher-Ordner konnte nicht geöffnet werden." });
      assert.deepEqual(await bridge.call("open_instance_folder", { instanceId: LOWER }), {
        err: "No such file or directory (os error 2)",
      });
      assert.ok(existsSync(join(home.dataDir, "instances", LOWER)));
    }));
});

describe("links in the path", () => {
  // the stand-in opener is on PATH, so a refused folder would show in its log
  const linked = (prepare, check) =>
    withBridge({ prepare: (home) => ({ ...standInOpener(home).env, ...(prepare(home) ?? {}) }) }, check);

  it("a linked roaming folder refuses every command that needs the data folder", () =>
    linked(
      (home) => {
        mkdirSync(join(home.root, "real"));
        symlinkSync(join(home.root, "real"), join(home.root, "linked"));
        return { XDG_DATA_HOME: join(home.root, "linked") };
      },
      async (bridge, home) => {
        for (const [cmd, args] of [
          ["load_state", {}],
          ["save_state", { json: '{"schemaVersion":1}' }],
          ["open_data_folder", {}],
          ["open_instance_folder", { instanceId: LOWER }],
        ]) {
          assert.deepEqual(await bridge.call(cmd, args), { err: LINK_TEXT }, cmd);
        }
        assert.deepEqual(readdirSync(join(home.root, "real")), []);
      },
    ));

  it("a linked data folder, state file or instance folder is refused", () =>
    linked(
      (home) => {
        mkdirSync(join(home.root, "elsewhere"));
        mkdirSync(join(home.dataDir, "instances"), { recursive: true });
        symlinkSync(join(home.root, "elsewhere"), join(home.dataDir, "instances", LOWER));
        writeFileSync(join(home.root, "outside.json"), '{"schemaVersion":1}');
        symlinkSync(join(home.root, "outside.json"), join(home.dataDir, "state.json"));
      },
      async (bridge, home) => {
        assert.deepEqual(await bridge.call("load_state", {}), { err: LINK_TEXT });
        assert.deepEqual(await bridge.call("save_state", { json: '{"schemaVersion":1,"x":2}' }), { err: LINK_TEXT });
        assert.equal(readFileSync(join(home.root, "outside.json"), "utf8"), '{"schemaVersion":1}');
        assert.deepEqual(await bridge.call("open_instance_folder", { instanceId: `{${LOWER}}` }), { err: LINK_TEXT });
        assert.deepEqual(readdirSync(join(home.root, "elsewhere")), []);
      },
    ));

  it("the data folder itself as a link", () =>
    linked(
      (home) => {
        mkdirSync(join(home.root, "target"));
        symlinkSync(join(home.root, "target"), home.dataDir);
      },
      async (bridge) => {
        assert.deepEqual(await bridge.call("open_data_folder", {}), { err: LINK_TEXT });
        assert.deepEqual(await bridge.call("load_state", {}), { err: LINK_TEXT });
      },
    ));

  it("missing prefixes are passed over and created", () =>
    linked(
      (home) => ({ XDG_DATA_HOME: join(home.root, "not", "yet", "there") }),
      async (bridge, home) => {
        assert.deepEqual(await bridge.call("load_state", {}), { ok: null });
        assert.ok(existsSync(join(home.root, "not", "yet", "there", "app.lumoclient.launcher")));
      },
    ));

  it("no roaming folder at all gives \"unknown path\"", () =>
    linked(
      () => ({ XDG_DATA_HOME: "relative", HOME: "also-relative" }),
      async (bridge) => {
        assert.deepEqual(await bridge.call("load_state", {}), { err: "unknown path" });
      },
    ));
});
