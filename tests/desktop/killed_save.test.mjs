// A save killed before its rename leaves its temporary file in the data folder; the next start of
// the window removes it before any command runs, and leaves every other entry as it was.
import assert from "node:assert/strict";
import { mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, describe, it } from "node:test";
import { makeHome, startBridge } from "../bridge/harness.mjs";
import { listing, startLauncher, untilScreen, waitFor } from "./webdriver.mjs";

const TEMP_NAME = /^\.tmp[A-Za-z0-9]{6}$/;
const stateDocument = (displayName) => JSON.stringify({
  schemaVersion: 1,
  instances: [],
  settings: { onboardingDone: true, glass: 75, motion: false, snapshots: false, displayName },
});

// The regular files of the temporary name at the top of the folder.
const temporaries = (folder) => readdirSync(folder).filter((name) => TEMP_NAME.test(name) && statSync(join(folder, name)).isFile());

describe("a killed save", () => {
  const home = makeHome();
  after(() => home.cleanup());

  it("leaves a temporary file that the next start removes, and nothing else changes", async () => {
    const dir = home.dataDir;
    mkdirSync(dir, { recursive: true });
    writeFileSync(join(dir, "state.json"), stateDocument("Spieler"));
    writeFileSync(join(dir, "notes.txt"), "not the launcher's");
    // names the sweep leaves: another length, a folder, an entry below the top
    writeFileSync(join(dir, ".tmpABCDEFG"), "seven letters");
    mkdirSync(join(dir, ".tmpabcdef"));
    writeFileSync(join(dir, ".tmpabcdef", ".tmpInside"), "below the top");

    // the save's last rename, its temporary file over "state.json", is held; then the process is killed
    const release = join(home.root, "never-created");
    const saver = startBridge({ args: ["--hold-rename", `2:${release}`], home });
    saver.send("save_state", { json: stateDocument("Abgebrochen") });
    await waitFor(() => saver.stderr().includes("kest-bridge: holding rename 2"), { timeout: 20000, what: "the save to reach its rename" });
    saver.child.kill("SIGKILL");
    assert.deepEqual(await saver.exited, { code: null, signal: "SIGKILL" });
    const left = temporaries(dir);
    assert.equal(left.length, 1, `one temporary file left: ${left}`);
    assert.equal(readFileSync(join(dir, left[0]), "utf8"), stateDocument("Abgebrochen"));
    assert.equal(readFileSync(join(dir, "state.backup.json"), "utf8"), stateDocument("Spieler"));

    const before = listing(dir);
    delete before[left[0]];
    const launcher = await startLauncher({ env: home.env });
    try {
      await untilScreen(launcher, ["sign-in layout", "workspace"]);
      assert.deepEqual(temporaries(dir), []);
      const now = listing(dir);
      for (const [name, entry] of Object.entries(before)) assert.equal(now[name], entry, `${name} as it was`);
    } finally {
      await launcher.close();
    }
  });
});
