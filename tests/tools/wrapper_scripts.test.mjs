// The session wrappers start the command once the keyring answers, end every daemon of the session
// before they remove their temporary folder, and keep the command's exit status.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const SCRIPTS = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "scripts");

// Processes whose environment names a path under `root`: the session's daemons and what they started
// (those whose environment this user may not read are left out).
function processesUnder(root) {
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const environ = readFileSync(`/proc/${entry}/environ`, "latin1");
      if (environ.includes(`=${root}`)) found.push(`${entry} ${readFileSync(`/proc/${entry}/comm`, "latin1").trim()}`);
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return found;
}

// the command's first act needs the unlocked keyring; then it prints the session's folder
const command = (root, status) =>
  `printf pw | secret-tool store --label=x test wrapper && [ "$(secret-tool lookup test wrapper)" = pw ] || exit 99; ${root}; exit ${status}`;

for (const { script, root } of [
  { script: "headless.sh", root: 'printf %s "$KEST_DESKTOP_ROOT"' },
  { script: "keyring.sh", root: 'printf %s "$(dirname "$HOME")"' },
]) {
  test(`${script} ends its daemons, removes its folder and keeps the exit status`, () => {
    for (const status of [0, 7]) {
      const run = spawnSync(join(SCRIPTS, script), ["sh", "-c", command(root, status)], { encoding: "utf8" });
      assert.equal(run.status, status, run.stderr);
      assert.match(run.stdout, /kest-/);
      assert.deepEqual(processesUnder(run.stdout), [], "processes of the session outlive it");
      assert.equal(existsSync(run.stdout), false, `${run.stdout} is left behind`);
    }
  });
}
