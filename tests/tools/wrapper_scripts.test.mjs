// The session wrappers remove their temporary folder and keep the command's exit status.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const SCRIPTS = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "scripts");

for (const { script, root } of [
  { script: "headless.sh", root: 'printf %s "$KEST_DESKTOP_ROOT"' },
  { script: "keyring.sh", root: 'printf %s "$(dirname "$HOME")"' },
]) {
  test(`${script} removes its folder and keeps the exit status`, () => {
    for (const status of [0, 7]) {
      const run = spawnSync(join(SCRIPTS, script), ["sh", "-c", `${root}; exit ${status}`], { encoding: "utf8" });
      assert.equal(run.status, status, run.stderr);
      assert.match(run.stdout, /kest-/);
      assert.equal(existsSync(run.stdout), false, `${run.stdout} is left behind`);
    }
  });
}
