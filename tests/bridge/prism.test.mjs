// Prism Launcher through the bridge, with the stand-in executable (build/stand-ins/prismlauncher)
// installed in the private home. The tests of this file run one after another and end every
// stand-in they start, since the process check looks at every process of the machine.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { chmodSync, copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, renameSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";
import { ROOT, withBridge } from "./harness.mjs";
import { instanceDir, until, writeFiles } from "./content_fixtures.mjs";
import { endStandIn, installStandIn, STAND_IN } from "./prism_fixtures.mjs";
import { describeTwoPreparations } from "./two_preparations.mjs";

const ID = "67e55044-10b1-426f-9247-bb680e5fe0c8";
const FOLDER = `Kest-${ID}`;
const REVISION = "9b2f7c1e-3d4a-4e5f-8a6b-1c2d3e4f5a6b";
const HAND_OVER =
  "An Prism übergeben. Falls die Ersteinrichtung erscheint: Microsoft-Konto dort hinzufügen und diese Instanz starten. Welten und Spieleinstellungen liegen im angezeigten Prism-Spielordner.";
const CORE = readFileSync(join(ROOT, "game-mods", "kest-core-mc26.3-0.3.0-test.12.jar"));
const FABRIC = readFileSync(join(ROOT, "game-mods", "fabric-api-0.164.0+26.3.jar"));
const RUNNING_SETUP = "Bitte Prism zuerst vollständig schließen. Kest bereitet dann die gewählte Instanz vor und öffnet Prism erneut.";
const RUNNING_LAUNCH =
  "Bitte Minecraft und alle Prism-Fenster vollständig schließen. Danach kann Kest die Mods sicher abgleichen und den Start anstoßen.";
const sha512 = (bytes) => createHash("sha512").update(bytes).digest("hex");

function saveState(home, instance, settings = { banner: { preset: "ice", revision: REVISION } }) {
  mkdirSync(home.dataDir, { recursive: true });
  writeFileSync(join(home.dataDir, "state.json"), JSON.stringify({ schemaVersion: 1, instances: [instance], settings }));
}

function survival(home) {
  writeFiles(instanceDir(home), { "mods/sodium.jar": "sodium bytes" });
  return {
    id: ID, name: "Survival", version: "26.3", loader: "fabric", memory: 4,
    content: [{ enabled: true, type: "mod", status: "installed", files: [{ path: "mods/sodium.jar", sha512: sha512("sodium bytes") }] }],
  };
}


function listTree(root) {
  const out = [];
  const walk = (dir, prefix) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const rel = prefix ? `${prefix}/${entry.name}` : entry.name;
      out.push(entry.isDirectory() ? `${rel}/` : rel);
      if (entry.isDirectory()) walk(join(dir, entry.name), rel);
    }
  };
  walk(root, "");
  return out.sort();
}

// A bridge with the stand-in installed and the survival instance saved; ends the stand-in it
// recorded, whatever the test's outcome.
async function withStandIn({ sleepMs, settings }, body) {
  let record;
  await withBridge(
    {
      prepare: (home) => {
        record = join(home.root, "stand-in.json");
        installStandIn(home);
        saveState(home, survival(home), settings);
        return { KEST_STAND_IN_RECORD: record, KEST_STAND_IN_SLEEP_MS: sleepMs };
      },
    },
    async (bridge, home) => {
      try {
        await body(bridge, home, record);
      } finally {
        await endStandIn(record);
      }
    },
  );
}

describe("prism launch", { concurrency: false }, () => {
  it("prepares and starts an instance, then refuses while the stand-in runs", async () => {
    await withStandIn({ sleepMs: "30000" }, async (bridge, home, record) => {
      const prismData = join(home.dataDir, "prism");
      const target = join(prismData, "instances", FOLDER);
      const reply = await bridge.call("launch_with_prism", { instanceId: ID });
      assert.deepEqual(reply, { ok: { instanceId: FOLDER, gameDirectory: join(target, "minecraft"), message: HAND_OVER } });

      assert.deepEqual(listTree(join(prismData, "instances")), [
        `${FOLDER}/`,
        `${FOLDER}/instance.cfg`,
        `${FOLDER}/kest-managed.json`,
        `${FOLDER}/minecraft/`,
        `${FOLDER}/minecraft/config/`,
        `${FOLDER}/minecraft/config/kest-banner-selection.json`,
        `${FOLDER}/minecraft/mods/`,
        `${FOLDER}/minecraft/mods/fabric-api-0.164.0+26.3.jar`,
        `${FOLDER}/minecraft/mods/kest-core-mc26.3-0.3.0-test.12.jar`,
        `${FOLDER}/minecraft/mods/sodium.jar`,
        `${FOLDER}/mmc-pack.json`,
      ]);
      assert.equal(readFileSync(join(target, "mmc-pack.json"), "utf8"),
        '{\n  "components": [\n    {\n      "important": true,\n      "uid": "net.minecraft",\n      "version": "26.3"\n    },\n' +
        '    {\n      "uid": "net.fabricmc.intermediary",\n      "version": "26.3"\n    },\n' +
        '    {\n      "uid": "net.fabricmc.fabric-loader",\n      "version": "0.19.5"\n    }\n  ],\n  "formatVersion": 1\n}');
      assert.equal(readFileSync(join(target, "instance.cfg"), "utf8"),
        '[General]\nConfigVersion=1.2\nname="Kest · Survival"\nOverrideMemory=true\nMinMemAlloc=512\nMaxMemAlloc=4096\nInstanceType=OneSix\n');
      assert.deepEqual(readFileSync(join(target, "minecraft/mods/kest-core-mc26.3-0.3.0-test.12.jar")), CORE);
      assert.deepEqual(readFileSync(join(target, "minecraft/mods/fabric-api-0.164.0+26.3.jar")), FABRIC);
      assert.equal(readFileSync(join(target, "minecraft/config/kest-banner-selection.json"), "utf8"),
        `{"pixels":"","preset":"ice","revision":"${REVISION}"}`);
      assert.equal(readFileSync(join(target, "kest-managed.json"), "utf8"),
        `{\n  "owner": "${ID}",\n  "files": {\n` +
        `    "mods/fabric-api-0.164.0+26.3.jar": "${sha512(FABRIC)}",\n` +
        `    "mods/kest-core-mc26.3-0.3.0-test.12.jar": "${sha512(CORE)}",\n` +
        `    "mods/sodium.jar": "${sha512("sodium bytes")}"\n  }\n}`);

      await until(() => existsSync(record));
      const started = JSON.parse(readFileSync(record, "utf8"));
      assert.deepEqual(started.argv, [join(home.env.HOME, ".local", "bin", "prismlauncher"), "--dir", prismData, "--launch", FOLDER]);
      assert.deepEqual(started.streams, ["/dev/null", "/dev/null", "/dev/null"]);
      assert.deepEqual(started.descriptors, [0, 1, 2]);

      // the stand-in sleeps: both commands refuse before reading or writing anything
      const before = listTree(prismData);
      assert.deepEqual(await bridge.call("open_prism_setup", { instanceId: ID }), { err: RUNNING_SETUP });
      assert.deepEqual(await bridge.call("launch_with_prism", { instanceId: ID }), { err: RUNNING_LAUNCH });
      assert.deepEqual(listTree(prismData), before);
      // the operation lock is free again: a content command that only tries it gets through
      assert.deepEqual(await bridge.call("set_content_enabled", { instanceId: ID, paths: [], enabled: true }), { ok: null });
    });
  });

  it("opens Prism with the data folder only, and updates the instance on the next call", async () => {
    await withStandIn({ sleepMs: "0", settings: {} }, async (bridge, home, record) => {
      const prismData = join(home.dataDir, "prism");
      assert.equal((await bridge.call("open_prism_setup", { instanceId: ID })).ok.instanceId, FOLDER);
      await until(() => existsSync(record));
      assert.deepEqual(JSON.parse(readFileSync(record, "utf8")).argv.slice(1), ["--dir", prismData]);
      await endStandIn(record);
      // no banner in the settings: no banner file
      const game = join(prismData, "instances", FOLDER, "minecraft");
      assert.equal(existsSync(join(game, "config", "kest-banner-selection.json")), false);
      writeFileSync(join(game, "mods", "sodium.jar"), "changed in Prism");
      assert.deepEqual(await bridge.call("open_prism_setup", { instanceId: ID }), {
        err: "mods/sodium.jar wurde in Prism verändert. Bitte die Datei dort sichern oder entfernen, bevor Kest sie ersetzt.",
      });
    });
  });

  it("leaves a mod that the user switched off in Prism switched off", async () => {
    await withStandIn({ sleepMs: "0", settings: {} }, async (bridge, home, record) => {
      const mods = join(home.dataDir, "prism", "instances", FOLDER, "minecraft", "mods");
      assert.ok((await bridge.call("open_prism_setup", { instanceId: ID })).ok);
      await until(() => existsSync(record));
      await endStandIn(record);
      // what Prism's switch does
      renameSync(join(mods, "sodium.jar"), join(mods, "sodium.jar.disabled"));
      assert.ok((await bridge.call("launch_with_prism", { instanceId: ID })).ok);
      assert.deepEqual(readdirSync(mods).sort(), [
        "fabric-api-0.164.0+26.3.jar", "kest-core-mc26.3-0.3.0-test.12.jar", "sodium.jar.disabled",
      ]);
    });
  });

  it("a second hand-over waits for the first and then finds Prism running", async () => {
    let record;
    await withBridge(
      {
        prepare: (home) => {
          record = join(home.root, "stand-in.json");
          installStandIn(home);
          saveState(home, survival(home));
          return { KEST_STAND_IN_RECORD: record, KEST_STAND_IN_SLEEP_MS: "30000" };
        },
      },
      async (bridge) => {
        try {
          bridge.send("open_prism_setup", { instanceId: ID });
          bridge.send("launch_with_prism", { instanceId: ID });
          // either may take the lock first; the other one waits and then finds the stand-in running
          const replies = [await bridge.nextReply(), await bridge.nextReply()];
          assert.equal(replies[0].ok.instanceId, FOLDER);
          assert.ok([RUNNING_SETUP, RUNNING_LAUNCH].includes(replies[1].err), JSON.stringify(replies[1]));
        } finally {
          await until(() => existsSync(record));
          await endStandIn(record);
        }
      },
    );
  });

  const refusals = [
    { name: "no Prism anywhere", install: false, state: true, id: ID,
      setup: "Prism Launcher wurde nicht gefunden.", launch: "Prism Launcher wurde nicht gefunden. Bitte zuerst installieren oder auswählen." },
    { name: "an instance that is not saved", install: true, state: true, id: ID.toUpperCase(),
      setup: "Instanz nicht gespeichert.", launch: "Instanz nicht gespeichert." },
    { name: "no state file", install: true, state: false, id: ID,
      setup: "No such file or directory (os error 2)", launch: "No such file or directory (os error 2)" },
  ];
  for (const c of refusals) {
    it(`refuses ${c.name} and prepares nothing`, async () => {
      await withBridge(
        {
          prepare: (home) => {
            if (c.install) installStandIn(home);
            if (c.state) saveState(home, survival(home));
            return { KEST_STAND_IN_SLEEP_MS: "0" };
          },
        },
        async (bridge, home) => {
          assert.deepEqual(await bridge.call("open_prism_setup", { instanceId: c.id }), { err: c.setup });
          assert.deepEqual(await bridge.call("launch_with_prism", { instanceId: c.id }), { err: c.launch });
          assert.equal(existsSync(join(home.dataDir, "prism")), false);
        },
      );
    });
  }

  it("refuses an instanceId that is not a string", async () => {
    await withBridge({}, async (bridge) => {
      const reply = await bridge.call("launch_with_prism", { instanceId: 7 });
      assert.match(reply.err, /^invalid args `instanceId` for command `launch_with_prism`/);
    });
  });
});

describe("prism discovery", { concurrency: false }, () => {
  it("reports nothing found, then the standard place, then a chosen file", async () => {
    let chosen;
    await withBridge(
      {
        prepare: (home) => {
          chosen = join(home.root, "tools", "PrismLauncher");
          mkdirSync(join(home.root, "tools"));
          copyFileSync(STAND_IN, chosen);
          return {};
        },
      },
      async (bridge, home) => {
        const prismData = join(home.dataDir, "prism");
        assert.deepEqual(await bridge.call("prism_status"), { ok: { coreVersion: "0.3.0-test.12", dataDirectory: prismData, executable: null } });
        const installed = installStandIn(home);
        writeFileSync(join(home.dataDir, "prism-path.json"), "{broken");
        assert.equal((await bridge.call("prism_status")).ok.executable, installed);
        writeFileSync(join(home.dataDir, "prism-path.json"), JSON.stringify({ executable: chosen }));
        assert.equal((await bridge.call("prism_status")).ok.executable, chosen);
        assert.equal(existsSync(prismData), false);
      },
    );
  });

  const choices = [
    { name: "a cancelled dialog", answer: "cancel", reply: { ok: null }, stored: false },
    { name: "another file", answer: "notes.txt", reply: { err: "Bitte die Datei prismlauncher auswählen." }, stored: false },
    { name: "the executable", answer: "tools/prismlauncher", reply: "path", stored: true },
  ];
  for (const c of choices) {
    it(`choose_prism with ${c.name}`, async () => {
      await withBridge(
        {
          prepare: (home) => {
            mkdirSync(join(home.root, "tools"));
            copyFileSync(STAND_IN, join(home.root, "tools", "prismlauncher"));
            writeFileSync(join(home.root, "notes.txt"), "x");
            mkdirSync(home.dataDir, { recursive: true });
            writeFileSync(join(home.dataDir, "prism-path.json"), "previous");
          },
          args: (home) => ["--dialog-answer", c.answer === "cancel" ? "cancel" : join(home.root, c.answer), "--dialog-log", join(home.root, "dialog.log")],
        },
        async (bridge, home) => {
          const path = join(home.root, "tools", "prismlauncher");
          assert.deepEqual(await bridge.call("choose_prism"), c.reply === "path" ? { ok: path } : c.reply);
          assert.equal(readFileSync(join(home.dataDir, "prism-path.json"), "utf8"), c.stored ? JSON.stringify({ executable: path }) : "previous");
          assert.deepEqual(JSON.parse(readFileSync(join(home.root, "dialog.log"), "utf8")), {
            filter: "Prism Launcher", patterns: ["prismlauncher", "PrismLauncher"], title: "Prism Launcher auswählen",
          });
          if (c.stored) assert.equal((await bridge.call("prism_status")).ok.executable, path);
        },
      );
    });
  }

  it("opens the download page in the browser", async () => {
    await withBridge(
      {
        prepare: (home) => {
          const bin = join(home.root, "bin");
          mkdirSync(bin);
          writeFileSync(join(bin, "xdg-open"), `#!/bin/sh\nprintf '%s\\n' "$@" > "${join(home.root, "opened.txt")}"\n`);
          chmodSync(join(bin, "xdg-open"), 0o755);
          return { PATH: `${bin}:${process.env.PATH}` };
        },
      },
      async (bridge, home) => {
        assert.deepEqual(await bridge.call("open_prism_download"), { ok: null });
        await until(() => existsSync(join(home.root, "opened.txt")));
        assert.equal(readFileSync(join(home.root, "opened.txt"), "utf8"), "https://prismlauncher.org/download/linux/\n");
      },
    );
  });
});

describeTwoPreparations();
