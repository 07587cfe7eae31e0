// Two launcher processes of one user on one data folder, sending the same command for the same
// instance at the same moment: the instance always ends as one of the two commands left it, and
// the next command finds nothing torn. Also with the first process held before a rename while the
// second one runs. The stand-in Prism ends at once; the process check sees every process of the
// machine, so a reply may also be that Prism runs.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { makeHome, ROOT, startBridge } from "./harness.mjs";
import { INSTANCE_ID, instanceDir, sleep, tmpEntries, until, writeFiles } from "./content_fixtures.mjs";
import { sha512, startHttpsServer, transportArgs } from "./https_services.mjs";
import { endStandIn, installStandIn } from "./prism_fixtures.mjs";

const FOLDER = `Kest-${INSTANCE_ID}`;
const RUNNING = "Bitte Minecraft und alle Prism-Fenster vollständig schließen. Danach kann Kest die Mods sicher abgleichen und den Start anstoßen.";
const BUSY = "Ein Download läuft bereits.";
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
function bridgesOf(home, count, args = () => []) {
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

let server;
const routes = {};
before(async () => {
  server = await startHttpsServer(async (req, res) => {
    const body = routes[req.url];
    if (body === undefined) return res.writeHead(404).end();
    // long enough for the two jobs to overlap
    await sleep(15);
    res.writeHead(200, { "content-length": String(Buffer.byteLength(body)) }).end(body);
  });
});
after(() => server.close());

// install_files of four files, each body naming the process and the round.
function job(name, round) {
  const files = [];
  for (let k = 0; k < 4; k++) {
    const body = `${name} ${round} ${k}`;
    routes[`/${name}/${round}/${k}`] = body;
    files.push({ path: `mods/p${k}.jar`, url: `https://cdn.modrinth.com/${name}/${round}/${k}`, sha512: sha512(Buffer.from(body)) });
  }
  return { instanceId: INSTANCE_ID, jobId: `${name}-${round}`, files };
}

// The four files all come from one job of the round: the one that committed last.
function installedBy(home, round) {
  const bodies = [0, 1, 2, 3].map((k) => readFileSync(join(instanceDir(home), `mods/p${k}.jar`), "utf8"));
  const names = new Set(bodies.map((body) => body.split(" ")[0]));
  assert.equal(names.size, 1, `a mix of both jobs: ${bodies}`);
  assert.deepEqual(bodies, [0, 1, 2, 3].map((k) => `${[...names][0]} ${round} ${k}`));
  assert.deepEqual(tmpEntries(instanceDir(home)), []);
  return [...names][0];
}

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

  it("install files at the same moment, 50 times: one job or the other, never a mix", async () => {
    const home = makeHome();
    const bridges = bridgesOf(home, 2, () => transportArgs(server));
    try {
      let overlapped = 0;
      for (let round = 1; round <= 50; round++) {
        bridges[0].send("install_files", job("a", round));
        bridges[1].send("install_files", job("b", round));
        const replies = await Promise.all(bridges.map((bridge) => bridge.nextReply()));
        for (const reply of replies) assert.ok(reply.ok === null || reply.err === BUSY, `round ${round}: ${JSON.stringify(reply)}`);
        const done = replies.filter((reply) => "ok" in reply);
        assert.ok(done.length >= 1, `round ${round}: no job ran`);
        const winner = installedBy(home, round);
        if (done.length === 1) {
          overlapped++;
          assert.equal(winner, "ok" in replies[0] ? "a" : "b");
        }
      }
      // the two jobs ran at the same time in some rounds at least
      assert.ok(overlapped > 0);
    } finally {
      await Promise.all(bridges.map((bridge) => bridge.close()));
      home.cleanup();
    }
  });

  it("a preparation held before a rename keeps the other process's preparation waiting", async () => {
    const home = makeHome();
    installStandIn(home);
    mkdirSync(instanceDir(home), { recursive: true });
    // the first one's eighth rename lies in the middle of the update's commit
    const bridges = bridgesOf(home, 2, (i) => (i === 0 ? ["--hold-rename", "8:1500"] : []));
    try {
      storeVersion(home, 0);
      const first = await bridges[1].call("launch_with_prism", { instanceId: INSTANCE_ID });
      assert.ok(first.ok, JSON.stringify(first));
      await standInsGone(bridges, [{}, first]);
      storeVersion(home, 1);
      bridges[0].send("launch_with_prism", { instanceId: INSTANCE_ID });
      await until(() => bridges[0].stderr().includes("holding rename 8"));
      bridges[1].send("launch_with_prism", { instanceId: INSTANCE_ID });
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

  it("a download held before a rename of its commit makes the other process's job busy", async () => {
    const home = makeHome();
    const bridges = bridgesOf(home, 2, (i) => [...transportArgs(server), ...(i === 0 ? ["--hold-rename", "2:1000"] : [])]);
    try {
      bridges[0].send("install_files", job("a", 0));
      await until(() => bridges[0].stderr().includes("holding rename 2"));
      assert.deepEqual(await bridges[1].call("install_files", job("b", 0)), { err: BUSY });
      assert.deepEqual(await bridges[0].nextReply(), { ok: null });
      assert.equal(installedBy(home, 0), "a");
      // and once it has ended, the other process's job gets through
      assert.deepEqual(await bridges[1].call("install_files", job("b", 1)), { ok: null });
      assert.equal(installedBy(home, 1), "b");
    } finally {
      await Promise.all(bridges.map((bridge) => bridge.close()));
      home.cleanup();
    }
  });
});
