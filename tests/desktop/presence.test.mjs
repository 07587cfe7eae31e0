// The presence line of the settings page in the real window, against the launcher's own presence
// commands and a local stand-in of the Discord client's IPC socket.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, describe, it } from "node:test";
import { OP, answerNormally, startPeer } from "../bridge/discord_peer.mjs";
import { enterWorkspace, startLauncher, waitFor } from "./webdriver.mjs";

const WAITING = "Warte auf Discord Desktop – Aktivitätsanzeige muss erlaubt sein";
const CONNECTED = "Mit Discord verbunden · Im Launcher";
const OFF = "Ausgeschaltet";

const statusText = (launcher) => launcher.execute("return document.querySelector('.setting-status')?.textContent ?? null");

describe("Discord presence in the settings", () => {
  let launcher;
  let peer;
  after(async () => {
    await launcher?.close();
    await peer?.stop();
  });

  it("shows waiting, connected and off as the back end's presence goes", async () => {
    const data = mkdtempSync(join(tmpdir(), "kest-presence-data-"));
    const run = mkdtempSync(join(tmpdir(), "kest-presence-run-"));
    mkdirSync(join(data, "app.lumoclient.launcher"), { recursive: true });
    writeFileSync(join(data, "app.lumoclient.launcher", "state.json"), JSON.stringify({
      schemaVersion: 1,
      instances: [],
      settings: { onboardingDone: true, glass: 100, motion: false, snapshots: false, displayName: "Spieler", discordPresence: true },
    }));
    launcher = await startLauncher({ env: { XDG_DATA_HOME: data, XDG_RUNTIME_DIR: run, TMPDIR: run } });
    await enterWorkspace(launcher);
    await launcher.execute("[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Einstellungen').click()");
    await waitFor(async () => launcher.execute(
      "const b = [...document.querySelectorAll('button')].find((b) => b.textContent.includes('Discord & Updates')); b?.click(); return !!b"),
    { what: "the category" });

    // no Discord client: the worker keeps trying
    assert.equal(await waitFor(async () => (await statusText(launcher)) === WAITING && WAITING, { what: "waiting" }), WAITING);

    // a client appears: the worker's next attempt finds it, the page's next poll shows it
    peer = await startPeer({ folder: run, onConnection: answerNormally });
    await waitFor(async () => (await statusText(launcher)) === CONNECTED, { timeout: 30000, what: "connected" });
    const conn = peer.connections[0];
    assert.equal((await conn.frame(0)).op, OP.handshake);
    const activity = (await conn.frame(1)).json;
    assert.equal(activity.cmd, "SET_ACTIVITY");
    assert.ok(activity.args.activity, "an activity is shown");

    // switched off in the page: the text at once, the session ends with the clearing request
    await launcher.click("[role=switch][aria-label='Discord-Spielanzeige']");
    await waitFor(async () => (await statusText(launcher)) === OFF, { what: "off" });
    assert.deepEqual(await launcher.invoke("discord_presence_status"), { ok: "disabled" });
    await conn.ended;
    const last = conn.frames.at(-1);
    assert.equal(last.json?.cmd, "SET_ACTIVITY");
    assert.equal(last.json.args.activity, null);
  });
});
