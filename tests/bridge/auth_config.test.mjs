import assert from "node:assert/strict";
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { describe, it } from "node:test";
import { makeHome, startBridge, withBridge } from "./harness.mjs";
import { BUILT_IN_CLIENT_ID } from "./signin_services.mjs";

const CUSTOM = "6a1e0c52-7f3b-4d9a-8e21-3c5b7d9f1a2e";
const NOT_UUID = "Die Application-ID muss eine gültige UUID sein.";

// Writes the data folder's files (text, or null for a folder), then asks for the configuration.
async function configuration(files) {
  return withBridge({
    prepare: (home) => {
      mkdirSync(home.dataDir, { recursive: true });
      for (const [name, content] of Object.entries(files)) {
        if (content === null) mkdirSync(join(home.dataDir, name));
        else writeFileSync(join(home.dataDir, name), content);
      }
    },
  }, async (bridge) => (await bridge.call("auth_configuration")).ok);
}

const config = (clientId, previewAllowed) => ({ configured: clientId !== null, clientId, previewAllowed });
const marker = (id) => JSON.stringify({ clientId: id });

describe("auth_configuration", () => {
  it("answers the ID in use and the preview flag in record order", async () => {
    const cases = [
      ["no file", {}, config(BUILT_IN_CLIENT_ID, true)],
      ["custom ID", { "auth-config.json": `{"clientId":"${CUSTOM}","other":1}` }, config(CUSTOM, true)],
      ["braced upper case kept", { "auth-config.json": `{"clientId":"{${CUSTOM.toUpperCase()}}"}` }, config(`{${CUSTOM.toUpperCase()}}`, true)],
      ["blanks kept, so no UUID", { "auth-config.json": `{"clientId":" ${CUSTOM} "}` }, config(null, true)],
      ["empty text", { "auth-config.json": '{"clientId":""}' }, config(null, true)],
      ["a number", { "auth-config.json": '{"clientId":5}' }, config(BUILT_IN_CLIENT_ID, true)],
      ["an array", { "auth-config.json": `["${CUSTOM}"]` }, config(BUILT_IN_CLIENT_ID, true)],
      ["not JSON", { "auth-config.json": `{"clientId":"${CUSTOM}"` }, config(BUILT_IN_CLIENT_ID, true)],
      ["a folder", { "auth-config.json": null }, config(BUILT_IN_CLIENT_ID, true)],
      ["over 64 KiB", { "auth-config.json": `{"clientId":"${CUSTOM}"${" ".repeat(65536)}}` }, config(BUILT_IN_CLIENT_ID, true)],
      ["marker names the ID in use", { "microsoft-login-working.json": marker(BUILT_IN_CLIENT_ID) }, config(BUILT_IN_CLIENT_ID, false)],
      ["marker in other case", { "microsoft-login-working.json": marker(BUILT_IN_CLIENT_ID.toUpperCase()) }, config(BUILT_IN_CLIENT_ID, true)],
      ["marker names another ID", { "auth-config.json": marker(CUSTOM), "microsoft-login-working.json": marker(BUILT_IN_CLIENT_ID) }, config(CUSTOM, true)],
      ["marker of 512 bytes", { "microsoft-login-working.json": marker(BUILT_IN_CLIENT_ID).padEnd(512, " ") }, config(BUILT_IN_CLIENT_ID, false)],
      ["marker of 513 bytes", { "microsoft-login-working.json": marker(CUSTOM).padEnd(513, " ") }, config(BUILT_IN_CLIENT_ID, false)],
      ["marker a folder", { "microsoft-login-working.json": null }, config(BUILT_IN_CLIENT_ID, true)],
      ["marker not JSON", { "microsoft-login-working.json": "{" }, config(BUILT_IN_CLIENT_ID, true)],
      ["no ID in use", { "auth-config.json": '{"clientId":"nope"}', "microsoft-login-working.json": '{"clientId":"nope"}' }, config(null, true)],
    ];
    for (const [name, files, expected] of cases) {
      const reply = await configuration(files);
      assert.equal(JSON.stringify(reply), JSON.stringify(expected), name);
    }
  });

  it("treats a FIFO at either name as unreadable instead of hanging", async () => {
    const reply = await withBridge({
      prepare: (home) => {
        mkdirSync(home.dataDir, { recursive: true });
        execFileSync("mkfifo", [join(home.dataDir, "auth-config.json"), join(home.dataDir, "microsoft-login-working.json")]);
      },
    }, async (bridge) => (await bridge.call("auth_configuration")).ok);
    assert.deepEqual(reply, config(BUILT_IN_CLIENT_ID, true));
  });

  it("refuses a linked marker and a data folder that can't be resolved", async () => {
    const linked = await withBridge({
      prepare: (home) => {
        mkdirSync(home.dataDir, { recursive: true });
        writeFileSync(join(home.root, "theirs.json"), "{}");
        execFileSync("ln", ["-s", join(home.root, "theirs.json"), join(home.dataDir, "microsoft-login-working.json")]);
      },
    }, async (bridge) => (await bridge.call("auth_configuration")).ok);
    assert.deepEqual(linked, config(BUILT_IN_CLIENT_ID, false));
    const unresolved = await withBridge({ env: { XDG_DATA_HOME: "relative", HOME: "" } },
      async (bridge) => (await bridge.call("auth_configuration")).ok);
    assert.deepEqual(unresolved, config(BUILT_IN_CLIENT_ID, false));
  });
});

describe("set_microsoft_client_id", () => {
  it("stores the trimmed UUID in hyphenated lower case through a temporary file, in 51 bytes", async () => {
    await withBridge({
      prepare: (home) => {
        mkdirSync(home.dataDir, { recursive: true });
        writeFileSync(join(home.dataDir, "auth-config.json"), '{"clientId":"old","keep":"not kept"}');
      },
    }, async (bridge, home) => {
      assert.deepEqual(await bridge.call("set_microsoft_client_id", { clientId: ` \u00a0{${CUSTOM.toUpperCase()}}\n` }), { ok: null });
      const stored = readFileSync(join(home.dataDir, "auth-config.json"), "utf8");
      assert.equal(stored, `{"clientId":"${CUSTOM}"}`);
      assert.equal(Buffer.byteLength(stored), 51);
      assert.deepEqual(readdirSync(home.dataDir), ["auth-config.json"]);
      assert.deepEqual((await bridge.call("auth_configuration")).ok, config(CUSTOM, true));
    });
  });

  it("refuses what is no UUID and leaves the file as it was", async () => {
    await withBridge({
      prepare: (home) => {
        mkdirSync(home.dataDir, { recursive: true });
        writeFileSync(join(home.dataDir, "auth-config.json"), `{"clientId":"${CUSTOM}"}`);
      },
    }, async (bridge, home) => {
      for (const clientId of ["nope", "", "   ", `${CUSTOM}x`])
        assert.deepEqual(await bridge.call("set_microsoft_client_id", { clientId }), { err: NOT_UUID });
      assert.equal(readFileSync(join(home.dataDir, "auth-config.json"), "utf8"), `{"clientId":"${CUSTOM}"}`);
      assert.match((await bridge.call("set_microsoft_client_id", {})).err, /clientId/);
    });
  });

  it("reports a failed write with its own text and leaves no temporary file", async () => {
    await withBridge({
      prepare: (home) => mkdirSync(join(home.dataDir, "auth-config.json", "inside"), { recursive: true }),
    }, async (bridge, home) => {
      assert.deepEqual(await bridge.call("set_microsoft_client_id", { clientId: CUSTOM }), { err: "Die App-ID konnte nicht gespeichert werden." });
      assert.deepEqual(readdirSync(home.dataDir), ["auth-config.json"]);
    });
  });
});

describe("open_minecraft_review", () => {
  it("hands the fixed review form address to the link opener, or fails with its text", async () => {
    const home = makeHome();
    try {
      const log = join(home.root, "opened.txt");
      let bridge = startBridge({ home, args: ["--open-log", log] });
      assert.deepEqual(await bridge.call("open_minecraft_review"), { ok: null });
      await bridge.close();
      assert.equal(readFileSync(log, "utf8"), "https://aka.ms/mce-reviewappid\n");
      bridge = startBridge({ home, args: ["--open-log", join(home.root, "missing", "opened.txt")] });
      assert.deepEqual(await bridge.call("open_minecraft_review"), { err: "Das Minecraft-Freigabeformular konnte nicht geöffnet werden." });
      await bridge.close();
    } finally {
      home.cleanup();
    }
  });
});
