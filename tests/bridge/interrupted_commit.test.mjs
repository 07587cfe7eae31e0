// A commit that a killed launcher left half done is rolled back by the next command that
// touches the instance folder, before it does its own work.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, rmSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";
import { freshBridgePerTest, INSTANCE_ID, instanceDir, interruptedCommit, snapshotTree } from "./content_fixtures.mjs";

const current = freshBridgePerTest();

describe("an interrupted commit", () => {
  const commands = [
    { cmd: "install_files", args: { instanceId: INSTANCE_ID, jobId: "job", files: [] } },
    { cmd: "write_overrides", args: { instanceId: INSTANCE_ID, files: [] } },
    { cmd: "set_content_enabled", args: { instanceId: INSTANCE_ID, paths: [], enabled: true } },
  ];
  for (const c of commands) {
    it(`is rolled back by ${c.cmd}`, async () => {
      const dir = instanceDir(current.home);
      const { rolledBack } = interruptedCommit(dir);
      assert.deepEqual(await current.bridge.call(c.cmd, c.args), { ok: null });
      assert.deepEqual(snapshotTree(dir), rolledBack);
    });
  }

  it("whose roll-back fails stops the command and names its backup folder", async () => {
    const dir = instanceDir(current.home);
    interruptedCommit(dir);
    // a folder where the replaced file's backup is to go back
    rmSync(join(dir, "mods/c.jar"));
    mkdirSync(join(dir, "mods/c.jar"));
    assert.deepEqual(await current.bridge.call("set_content_enabled", { instanceId: INSTANCE_ID, paths: ["mods/a.jar"], enabled: false }), {
      err: `Is a directory (os error 21) Wiederherstellung unvollständig. Sicherung: ${join(dir, ".tmpKILLED")}`,
    });
    assert.equal(existsSync(join(dir, "mods/a.jar.disabled")), false);
    assert.equal(existsSync(join(dir, ".tmpKILLED/journal")), true);
  });
});
