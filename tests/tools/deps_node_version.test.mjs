// scripts/deps.sh stops before npm when the Node.js on PATH is older than the build tools need.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { chmodSync, existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const DEPS = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "scripts", "deps.sh");

// A folder with a `node` that prints `version` and an `npm` that leaves a mark when it runs.
function fakeTools(version) {
  const bin = mkdtempSync(join(tmpdir(), "kest-node-"));
  writeFileSync(join(bin, "node"), `#!/bin/sh\necho ${version}\n`);
  writeFileSync(join(bin, "npm"), `#!/bin/sh\ntouch "${join(bin, "npm-ran")}"\n`);
  chmodSync(join(bin, "node"), 0o755);
  chmodSync(join(bin, "npm"), 0o755);
  return bin;
}

for (const version of ["v18.20.4", "v20.18.3", "v21.7.3", "v22.11.0", "not a version"]) {
  test(`deps.sh refuses Node.js ${version}`, (t) => {
    const bin = fakeTools(version);
    t.after(() => rmSync(bin, { recursive: true, force: true }));
    const run = spawnSync(DEPS, [], { encoding: "utf8", env: { ...process.env, PATH: `${bin}:${process.env.PATH}` } });
    assert.equal(run.status, 1, run.stderr);
    assert.match(run.stderr, /needs Node\.js 20\.19 or newer/);
    assert.match(run.stderr, /NodeSource/);
    assert.ok(run.stderr.includes(`found: ${version}.`), run.stderr);
    assert.equal(existsSync(join(bin, "npm-ran")), false, "npm ran");
  });
}
