// A script dialog of the page opens the shell's own German dialog, modal to the window and
// answered there; WebDriver reads its message but cannot answer it, so the tests press its keys.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { tmpdir } from "node:os";
import { mkdirSync } from "node:fs";
import { screenSettled, startLauncher, untilScreen, viewable, waitFor, windowGeometry } from "./webdriver.mjs";

const SHOTS = process.env.KEST_SHOTS ?? join(tmpdir(), "kest-shots");
mkdirSync(SHOTS, { recursive: true });

const run = (...command) => execFileSync(command[0], command.slice(1), { encoding: "utf8" });
const windowsNamed = (title) => run("sh", "-c", `xdotool search --name '^${title}$' || true`).trim().split("\n").filter(Boolean);
const transientFor = (id) => run("xprop", "-id", id, "WM_TRANSIENT_FOR").match(/window id # (0x[0-9a-f]+)/)?.[1];

describe("script dialogs of the page", () => {
  let launcher;
  let main;
  before(async () => {
    launcher = await startLauncher();
    await untilScreen(launcher, "frame");
    [main] = windowsNamed("Kest Client");
  });
  after(async () => launcher?.close());

  // Starts `call` in the page, answers the dialog with `keys` and returns what the call gave.
  async function answer(call, keys, shot) {
    await launcher.execute(`window.__answer = undefined; setTimeout(() => { window.__answer = { value: ${call} }; }, 0); return null;`);
    const dialog = await waitFor(() => windowsNamed("Kest Client").find((id) => id !== main), { what: "script dialog" });
    assert.equal(Number(transientFor(dialog)), Number(main), "modal to the main window");
    assert.match(run("xprop", "-id", dialog, "_NET_WM_STATE"), /_NET_WM_STATE_MODAL/);
    await waitFor(() => viewable(dialog), { what: "the script dialog shown" });
    if (shot) {
      await screenSettled(windowGeometry(dialog));
      execFileSync("import", ["-window", "root", join(SHOTS, shot)]);
    }
    run("xdotool", "windowactivate", "--sync", dialog);
    for (const key of keys) run("xdotool", key.length === 1 ? "type" : "key", key);
    await waitFor(() => windowsNamed("Kest Client").length === 1, { what: "dialog to close" });
    return (await waitFor(() => launcher.execute("return window.__answer"), { what: "the call's result" })).value;
  }

  it("shows the message, which WebDriver reads as the prompt's text", async () => {
    await launcher.execute("setTimeout(() => alert('Bitte erneut versuchen.'), 0); return null;");
    await waitFor(() => windowsNamed("Kest Client").length === 2, { what: "script dialog" });
    assert.equal(await launcher.alertText(), "Bitte erneut versuchen.");
    const dialog = windowsNamed("Kest Client").find((id) => id !== main);
    run("xdotool", "windowactivate", "--sync", dialog);
    run("xdotool", "key", "Return");
    await waitFor(() => windowsNamed("Kest Client").length === 1, { what: "dialog to close" });
  });

  for (const [call, keys, expected, shot] of [
    // alert gives undefined, which arrives as null
    ["alert('Gespeichert.')", ["Return"], null],
    ["confirm('Diesen Bereich zurücksetzen?')", ["Return"], true, "script-confirm.png"],
    ["confirm('Diesen Bereich zurücksetzen?')", ["Escape"], false],
    ["prompt('Name der Instanz', 'Nordwelt')", ["ctrl+a", "S", "Return"], "S"],
    ["prompt('Name der Instanz', 'Nordwelt')", ["Return"], "Nordwelt"],
    ["prompt('Name der Instanz', 'Nordwelt')", ["Escape"], null],
  ])
    it(`${call} answered with ${keys.join(" ")} gives ${JSON.stringify(expected)}`, async () => {
      assert.equal(await answer(call, keys, shot), expected);
    });
});
