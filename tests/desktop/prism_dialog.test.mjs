// choose_prism in the real window: the toolkit's file dialog opens on the UI thread with its
// title, a cancel answers null, and a picked executable is stored for prism_status.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { BUILD, screenSettled, startLauncher, untilScreen, viewable, waitFor, windowGeometry } from "./webdriver.mjs";

const TITLE = "Prism Launcher auswählen";

function dialogWindow() {
  try {
    return execFileSync("xdotool", ["search", "--name", `^${TITLE}$`], { encoding: "utf8" }).trim().split("\n")[0] || null;
  } catch {
    return null;
  }
}

const xdotool = (...args) => execFileSync("xdotool", args);

// The dialog once it is shown and has the keyboard: keys typed then reach it in order.
async function activeDialog() {
  const id = await waitFor(dialogWindow, { timeout: 10000, what: "the file dialog" });
  await waitFor(() => viewable(id), { what: "the file dialog shown" });
  xdotool("windowactivate", "--sync", id);
  return id;
}

describe("choose_prism", () => {
  let launcher, root, data;
  before(async () => {
    root = mkdtempSync(join(tmpdir(), "kest-dialog-"));
    data = join(root, "data");
    mkdirSync(join(root, "tools"), { recursive: true });
    copyFileSync(join(BUILD, "stand-ins", "prismlauncher"), join(root, "tools", "prismlauncher"));
    launcher = await startLauncher({ env: { XDG_DATA_HOME: data } });
    await untilScreen(launcher, "frame");
  });
  after(async () => {
    await launcher.close();
    rmSync(root, { recursive: true, force: true });
  });

  it("answers null when the dialog is cancelled", async () => {
    const reply = launcher.invoke("choose_prism");
    await activeDialog();
    xdotool("key", "--clearmodifiers", "Escape");
    assert.deepEqual(await reply, { ok: null });
    await waitFor(() => !dialogWindow(), { what: "the dialog to close" });
    assert.equal(existsSync(join(data, "app.lumoclient.launcher", "prism-path.json")), false);
  });

  it("stores a picked executable", async () => {
    const path = join(root, "tools", "prismlauncher");
    const reply = launcher.invoke("choose_prism");
    const id = await activeDialog();
    // each step once the dialog has drawn what the last one changed: the location entry, then the
    // path in it with the entry's completion
    xdotool("key", "--clearmodifiers", "ctrl+l");
    await screenSettled(windowGeometry(id));
    xdotool("type", "--delay", "5", path);
    await screenSettled(windowGeometry(id));
    // a Return that the entry's completion takes leaves the dialog open: press again once it has drawn
    for (let attempt = 0; dialogWindow() && attempt < 5; attempt++) {
      xdotool("key", "--clearmodifiers", "Return");
      await waitFor(() => !dialogWindow(), { timeout: 3000, what: "the dialog to close" }).catch(() => screenSettled(windowGeometry(id)));
    }
    assert.deepEqual(await reply, { ok: path });
    assert.equal(readFileSync(join(data, "app.lumoclient.launcher", "prism-path.json"), "utf8"), JSON.stringify({ executable: path }));
    const status = (await launcher.invoke("prism_status")).ok;
    // a record: its fields in their order
    assert.deepEqual(Object.keys(status), ["executable", "dataDirectory", "coreVersion"]);
    assert.equal(status.executable, path);
  });
});
