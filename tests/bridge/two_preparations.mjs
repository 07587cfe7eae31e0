// Two launcher processes of one user on one data folder, sending launch_with_prism for the same
// instance at the same moment: the instance always ends as one of the two preparations left it,
// and the next preparation finds nothing changed in Prism. Also with the first process held
// before a rename while the second one runs. The suite runs inside prism.test.mjs, whose tests
// run one after another, since the process check sees every process of the machine; the
// stand-in Prism ends at once, and a reply may also be that Prism (the other's) runs.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";
import { makeHome, ROOT, startBridge, waitsForLock } from "./harness.mjs";
import { INSTANCE_ID, instanceDir, tmpEntries, until, writeFiles } from "./content_fixtures.mjs";
import { sha512 } from "./https_services.mjs";
import { endStandIn, installStandIn } from "./prism_fixtures.mjs";

const FOLDER = `Kest-${INSTANCE_ID}`;
const RUNNING = "Bitte Minecraft und alle Prism-Fenster vollständig schließen. Danach kann Kest die Mods sicher abgleichen und den Start anstoßen.";
const EMBEDDED = {
  "mods/kest-core-mc26.3-0.3.0-test.12.jar": readFileSync(join(ROOT, "game-mods", "kest-core-mc26.3-0.3.0-test.12.jar")),
  "mods/fabric-api-0.164.0+26.3.jar": readFileSync(join(ROOT, "game-mods", "fabric-api-0.164.0+26.3.jar")),
};

// Two contents of the instance: between them mods are renamed, changed, dropped and added.
function contentOf(version) {
  const mods = version % 2
    ? { "mods/m1.jar": "m1 new", "mods/m2-renamed.jar": "m2", "mods/m4.jar": "m4 new", "mods/m5.jar": "m5", "mods/m6.jar": "m6 added" }
    : { "mods/m1.jar": "m1", "mods/m2.jar": "m2", "mods/m3.jar": "m3", "mods/m4.jar": "m4", "mods/m5.jar": "m5" };
  return Object.fromEntries(Object.entries(mods).map(([path, text]) => [path, `${text} of round ${version}`]));
}

// Stores the instance with that content, as save_state does, and its files in the content folder.
function storeVersion(home, version) {
  const files = contentOf(version);
  const dir = instanceDir(home);
  rmSync(join(dir, "mods"), { recursive: true, force: true });
  writeFiles(dir, files);
  const content = Object.entries(files).map(([path, text]) => ({
    enabled: true, type: "mod", status: "installed", files: [{ path, sha512: sha512(Buffer.from(text)) }],
  }));
  const instance = { id: INSTANCE_ID, name: "Survival", version: "26.3", loader: "fabric", memory: 4, content };
  writeFileSync(join(home.dataDir, "state.json"), JSON.stringify({ schemaVersion: 1, instances: [instance], settings: {} }));
}

const digest = (bytes) => createHash("sha512").update(bytes).digest("hex");

// The Prism instance is exactly what a preparation of `version` leaves, and no preparation's
// staging or temporary folder is left.
function assertPrepared(home, version) {
  const instances = join(home.dataDir, "prism", "instances");
  const target = join(instances, FOLDER);
  const expected = { ...EMBEDDED };
  for (const [path, text] of Object.entries(contentOf(version))) expected[path] = Buffer.from(text);
  const mods = join(target, "minecraft", "mods");
  const present = Object.fromEntries(readdirSync(mods).map((name) => [`mods/${name}`, digest(readFileSync(join(mods, name)))]));
  const wanted = Object.fromEntries(Object.entries(expected).map(([path, bytes]) => [path, digest(bytes)]));
  assert.deepEqual(present, wanted, `mods of round ${version}`);
  assert.deepEqual(JSON.parse(readFileSync(join(target, "kest-managed.json"), "utf8")).files, wanted);
  assert.match(readFileSync(join(target, "instance.cfg"), "utf8"), /^name="Kest · Survival"$/m);
  assert.deepEqual(readdirSync(instances), [FOLDER]);
  assert.deepEqual(tmpEntries(target), []);
  assert.deepEqual(tmpEntries(instanceDir(home)), []);
}

// Bridges of one home, each with its own stand-in record; ends every stand-in they started.
export function bridgesOf(home, count, args = () => []) {
  return Array.from({ length: count }, (_, i) => {
    const record = join(home.root, `stand-in-${i}.json`);
    const bridge = startBridge({ home, args: args(i), env: { KEST_STAND_IN_RECORD: record, KEST_STAND_IN_SLEEP_MS: "0" } });
    return Object.assign(bridge, { record });
  });
}

// Waits until the stand-ins that the replies started have ended, so that the next preparation
// does not find Prism running.
async function standInsGone(bridges, replies) {
  for (const [i, reply] of replies.entries()) {
    if (!reply.ok) continue;
    await until(() => existsSync(bridges[i].record));
    await endStandIn(bridges[i].record);
    rmSync(bridges[i].record);
  }
}

// Sends the call to every bridge at once; gives the replies in bridge order.
function atOnce(bridges, cmd, args) {
  for (const bridge of bridges) bridge.send(cmd, args);
  return Promise.all(bridges.map((bridge) => bridge.nextReply()));
}

export function describeTwoPreparations() {
  describe("two launcher processes", { concurrency: false }, () => {
    it("prepare an instance at the same moment, 50 times, and never tear it", async () => {
      const home = makeHome();
      installStandIn(home);
      mkdirSync(instanceDir(home), { recursive: true });
      const bridges = bridgesOf(home, 2);
      try {
        storeVersion(home, 0);
        const first = await bridges[0].call("launch_with_prism", { instanceId: INSTANCE_ID });
        assert.equal(first.ok?.instanceId, FOLDER, JSON.stringify(first));
        await standInsGone(bridges, [first]);
        for (let round = 1; round <= 50; round++) {
          storeVersion(home, round);
          const replies = await atOnce(bridges, "launch_with_prism", { instanceId: INSTANCE_ID });
          for (const reply of replies) assert.ok(reply.ok?.instanceId === FOLDER || reply.err === RUNNING, `round ${round}: ${JSON.stringify(reply)}`);
          assert.ok(replies.some((reply) => reply.ok), `round ${round}: no preparation ran`);
          await standInsGone(bridges, replies);
          assertPrepared(home, round);
        }
      } finally {
        await Promise.all(bridges.map((bridge) => bridge.close()));
        home.cleanup();
      }
    });
    it("a preparation held before a rename keeps the other process's preparation waiting", async () => {
      const home = makeHome();
      installStandIn(home);
      mkdirSync(instanceDir(home), { recursive: true });
      // the first one's eighth rename lies in the middle of the update's commit; it goes on once
      // the test creates `release`
      const release = join(home.root, "release-rename");
      const bridges = bridgesOf(home, 2, (i) => (i === 0 ? ["--hold-rename", `8:${release}`] : []));
      try {
        storeVersion(home, 0);
        const first = await bridges[1].call("launch_with_prism", { instanceId: INSTANCE_ID });
        assert.ok(first.ok, JSON.stringify(first));
        await standInsGone(bridges, [{}, first]);
        storeVersion(home, 1);
        bridges[0].send("launch_with_prism", { instanceId: INSTANCE_ID });
        await until(() => bridges[0].stderr().includes("holding rename 8"), { what: "the first preparation held" });
        bridges[1].send("launch_with_prism", { instanceId: INSTANCE_ID });
        const lock = join(home.dataDir, "operation.lock");
        await until(() => waitsForLock(bridges[1].child.pid, lock), { what: "the second preparation waiting for the first" });
        writeFileSync(release, "");
        const replies = [await bridges[0].nextReply(), await bridges[1].nextReply()];
        assert.equal(replies[0].ok?.instanceId, FOLDER, JSON.stringify(replies[0]));
        assert.ok(replies[1].ok?.instanceId === FOLDER || replies[1].err === RUNNING, JSON.stringify(replies[1]));
        await standInsGone(bridges, replies);
        assertPrepared(home, 1);
        // the next preparation finds nothing changed in Prism
        const next = await bridges[1].call("launch_with_prism", { instanceId: INSTANCE_ID });
        assert.equal(next.ok?.instanceId, FOLDER, JSON.stringify(next));
        await standInsGone(bridges, [{}, next]);
        assertPrepared(home, 1);
      } finally {
        await Promise.all(bridges.map((bridge) => bridge.close()));
        home.cleanup();
      }
    });
  });
}
