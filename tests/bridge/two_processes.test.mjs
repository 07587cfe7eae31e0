// Two launcher processes of one user on one data folder, sending install_files for the same
// instance at the same moment: the instance always holds the files of one job or the other, never
// a mix, also with the first process held before a rename of its commit. (The same for
// launch_with_prism runs in prism.test.mjs: two_preparations.mjs.)
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { makeHome } from "./harness.mjs";
import { INSTANCE_ID, instanceDir, tmpEntries, until } from "./content_fixtures.mjs";
import { sha512, startHttpsServer, transportArgs } from "./https_services.mjs";
import { bridgesOf } from "./two_preparations.mjs";

const BUSY = "Ein Download läuft bereits.";

let server;
const routes = {};
// In a held round the round's first request waits until the other process has replied: the job
// that got it runs while the other one is sent.
let held = null;
before(async () => {
  server = await startHttpsServer(async (req, res) => {
    const body = routes[req.url];
    if (body === undefined) return res.writeHead(404).end();
    if (held && !held.taken) {
      held.taken = true;
      await held.replies[req.url.startsWith("/a/") ? 1 : 0];
    }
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
  it("install files at the same moment, 50 times: one job or the other, never a mix", async () => {
    const home = makeHome();
    const bridges = bridgesOf(home, 2, () => transportArgs(server));
    try {
      // every other round is held, so that the two jobs overlap there; the others run as they come
      for (let round = 1; round <= 50; round++) {
        bridges[0].send("install_files", job("a", round));
        bridges[1].send("install_files", job("b", round));
        const pending = bridges.map((bridge) => bridge.nextReply());
        held = round % 2 ? { taken: false, replies: pending } : null;
        const replies = await Promise.all(pending);
        for (const reply of replies) assert.ok(reply.ok === null || reply.err === BUSY, `round ${round}: ${JSON.stringify(reply)}`);
        const done = replies.filter((reply) => "ok" in reply);
        assert.ok(done.length >= 1, `round ${round}: no job ran`);
        if (held) assert.equal(done.length, 1, `held round ${round}: both jobs ran`);
        const winner = installedBy(home, round);
        if (done.length === 1) assert.equal(winner, "ok" in replies[0] ? "a" : "b");
      }
    } finally {
      held = null;
      await Promise.all(bridges.map((bridge) => bridge.close()));
      home.cleanup();
    }
  });
  it("a download held before a rename of its commit makes the other process's job busy", async () => {
    const home = makeHome();
    // the first process goes on with its commit once the test creates `release`
    const release = join(home.root, "release-rename");
    const bridges = bridgesOf(home, 2, (i) => [...transportArgs(server), ...(i === 0 ? ["--hold-rename", `2:${release}`] : [])]);
    try {
      bridges[0].send("install_files", job("a", 0));
      await until(() => bridges[0].stderr().includes("holding rename 2"), { what: "the first job held" });
      assert.deepEqual(await bridges[1].call("install_files", job("b", 0)), { err: BUSY });
      writeFileSync(release, "");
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
