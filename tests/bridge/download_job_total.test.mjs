// The 2 GiB job limit with the shipped limits: 16 files of 128 MiB pass, one byte more fails.
import assert from "node:assert/strict";
import { statSync } from "node:fs";
import { join } from "node:path";
import { after, before, it } from "node:test";
import { makeHome, startBridge } from "./harness.mjs";
import { INSTANCE_ID, instanceDir, statTree, tmpEntries } from "./content_fixtures.mjs";
import { patternSha512, sendPattern, startHttpsServer, transportArgs } from "./https_services.mjs";

const MiB = 1024 * 1024;
let server, home, bridge;
before(async () => {
  server = await startHttpsServer((req, res) => sendPattern(res, req.url === "/one" ? 1 : 128 * MiB));
  home = makeHome();
  bridge = startBridge({ home, args: transportArgs(server) });
});
after(async () => {
  await bridge.close();
  await server.close();
  home.cleanup();
});

it("passes a job of exactly 2 GiB and refuses one byte more", { timeout: 120000 }, async () => {
  const sha = patternSha512(128 * MiB);
  const files = Array.from({ length: 16 }, (_, i) => ({ path: `mods/f${i}.jar`, url: "https://cdn.modrinth.com/big", sha512: sha }));
  assert.deepEqual(await bridge.call("install_files", { instanceId: INSTANCE_ID, jobId: "full", files }), { ok: null });
  const dir = instanceDir(home);
  assert.equal(statSync(join(dir, "mods/f15.jar")).size, 128 * MiB);

  const before = statTree(dir);
  files.push({ path: "mods/one-more.jar", url: "https://cdn.modrinth.com/one", sha512: patternSha512(1) });
  assert.deepEqual(await bridge.call("install_files", { instanceId: INSTANCE_ID, jobId: "over", files }), {
    err: "Downloadlimit überschritten (128 MB pro Datei, 2 GB insgesamt).",
  });
  assert.deepEqual(statTree(dir), before);
  assert.deepEqual(tmpEntries(dir), []);
});
