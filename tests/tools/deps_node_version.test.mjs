// The Node.js check that scripts/deps.sh makes before npm: it takes the versions that the interface's
// build tools accept (^20.19.0 || >=22.12.0) and refuses the others with the way out.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { chmodSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const CHECK = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "scripts", "node_version.sh");

// A folder with a `node` that prints `version` (or fails, as a missing one does, when it is null).
function fakeNode(version) {
  const bin = mkdtempSync(join(tmpdir(), "kest-node-"));
  writeFileSync(join(bin, "node"), version === null ? "#!/bin/sh\nexit 127\n" : `#!/bin/sh\necho '${version}'\n`);
  chmodSync(join(bin, "node"), 0o755);
  return bin;
}

for (const { version, accepted } of [
  { version: "v20.19.0", accepted: true },
  { version: "v20.20.2", accepted: true },
  { version: "v22.12.0", accepted: true },
  { version: "v23.0.0", accepted: true },
  { version: "v23.11.1", accepted: true },
  { version: "v24.3.0", accepted: true },
  { version: "v18.20.4", accepted: false },
  { version: "v20.18.3", accepted: false },
  { version: "v21.7.3", accepted: false },
  { version: "v22.11.0", accepted: false },
  { version: "v2.19.0", accepted: false },
  { version: "not a version", accepted: false },
  { version: null, accepted: false },
]) {
  test(`Node.js ${version ?? "missing"} is ${accepted ? "accepted" : "refused"}`, (t) => {
    const bin = fakeNode(version);
    t.after(() => rmSync(bin, { recursive: true, force: true }));
    const run = spawnSync(CHECK, [], { encoding: "utf8", env: { ...process.env, PATH: `${bin}:${process.env.PATH}` } });
    if (accepted) {
      assert.equal(run.status, 0, run.stderr);
      assert.equal(run.stderr, "");
    } else {
      assert.equal(run.status, 1, run.stderr);
      assert.match(run.stderr, /needs Node\.js 20\.19 or newer/);
      assert.match(run.stderr, /NodeSource/);
      assert.ok(run.stderr.includes(`found: ${version ?? "no node"}.`), run.stderr);
    }
  });
}
