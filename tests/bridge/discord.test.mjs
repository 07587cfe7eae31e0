// The Discord presence through the real bridge, against a local IPC peer in the private runtime folder.
// The 8 s and 10 s waits are real, so the slow cases run side by side, each in its own kest-bridge.
import assert from "node:assert/strict";
import { chownSync, readdirSync, readFileSync, readlinkSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { BUILD, makeHome, startBridge } from "./harness.mjs";
import { OP, answerNormally, encodeFrame, startPeer } from "./discord_peer.mjs";

const settings = readFileSync(join(BUILD, "generated", "core", "build_settings.hpp"), "utf8");
const setting = (name) => settings.match(new RegExp(`${name} = "([^"]*)"`))[1];
const APPLICATION_ID = setting("kDiscordApplicationId");
const DOWNLOAD_PAGE = setting("kDownloadPage");
const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const ARGUMENT_ERROR = /^invalid args `enabled` for command `set_discord_presence`: /;

// The same value written with every object's keys in ascending order.
function sortedJson(value) {
  if (Array.isArray(value)) return `[${value.map(sortedJson).join(",")}]`;
  if (value && typeof value === "object")
    return `{${Object.keys(value)
      .sort()
      .map((key) => `${JSON.stringify(key)}:${sortedJson(value[key])}`)
      .join(",")}}`;
  return JSON.stringify(value);
}

// A private home with a peer on discord-ipc-0 (unless told otherwise) and a kest-bridge.
async function setUp({ onConnection, peers } = {}) {
  const home = makeHome();
  const run = home.env.XDG_RUNTIME_DIR;
  const started = peers
    ? await Promise.all(peers.map((p) => startPeer({ folder: run, ...p })))
    : [await startPeer({ folder: run, onConnection })];
  const startedAt = Date.now();
  const bridge = startBridge({ home });
  const status = async () => (await bridge.call("discord_presence_status")).ok;
  async function statusBecomes(wanted, timeoutMs = 3000) {
    const until = Date.now() + timeoutMs;
    let now;
    while ((now = await status()) !== wanted && Date.now() < until) await sleep(20);
    assert.equal(now, wanted);
  }
  async function tearDown() {
    const exit = await bridge.close();
    await Promise.all(started.map((p) => p.stop()));
    home.cleanup();
    return exit;
  }
  return { home, peer: started[0], peers: started, bridge, startedAt, status, statusBecomes, tearDown };
}

// Runs `body` with a fresh set-up; the bridge must end cleanly afterwards.
async function withPresence(options, body) {
  const env = await setUp(options);
  try {
    await body(env);
  } finally {
    assert.deepEqual(await env.tearDown(), { code: 0, signal: null });
  }
}

async function switchOn(bridge) {
  assert.deepEqual(await bridge.call("set_discord_presence", { enabled: true }), { ok: null });
}

// The process still runs and answers; the session is over.
async function assertLivesOn(env) {
  assert.equal(env.bridge.child.exitCode, null);
  assert.equal(await env.status(), "waiting");
}

// The next connection comes after the 10 s pause that follows the end of `first`.
async function assertRetryAfterPause(env, first) {
  await first.ended;
  const second = await env.peer.connection(first.index + 1, 14000);
  const pause = second.openedAt - first.endedAt;
  assert.ok(pause >= 9500 && pause <= 12000, `next attempt ${pause} ms after the end of the last`);
}

// Switched on and acknowledged; gives the connection.
async function connectedSession(env) {
  await switchOn(env.bridge);
  await env.statusBecomes("connected");
  return env.peer.connections[0];
}

// The session of `first` ends with the clearing request as its frame number `index` (8 s after
// `since` when given), the process lives on and connects again after the pause.
async function assertClearedAndRetried(env, first, index, since) {
  const clearing = await first.frame(index, 12000);
  assert.equal(clearing.op, OP.frame);
  assert.equal(clearing.json.args.activity, null);
  if (since !== undefined) {
    const waited = clearing.at - since;
    assert.ok(waited >= 7800 && waited <= 9500, `session ended ${waited} ms after the last frame sent`);
  }
  await assertLivesOn(env);
  await assertRetryAfterPause(env, first);
}

// The sockets that process `pid` holds open.
function socketsOf(pid) {
  return readdirSync(`/proc/${pid}/fd`).flatMap((fd) => {
    try {
      const target = readlinkSync(`/proc/${pid}/fd/${fd}`);
      return target.startsWith("socket:") ? [target] : [];
    } catch {
      return [];
    }
  });
}

// Waits until `check()` holds, polling; fails after `timeoutMs`.
async function until(check, what, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  while (!check()) {
    assert.ok(Date.now() < end, `${what} did not come within ${timeoutMs} ms`);
    await sleep(20);
  }
}

// The peer reads nothing and has sent more pings than the pipes take: once the launcher stops
// taking them, stuck writing a pong, the part of them left in the peer's buffer stays the same.
async function stuckWritingPongs(socket) {
  let last = socket.writableLength;
  let still = 0;
  await until(() => {
    const now = socket.writableLength;
    still = now > 0 && now === last ? still + 1 : 0;
    last = now;
    return still >= 15;
  }, "the launcher stuck writing a pong");
}

// Acknowledges the first connection's request with the nonce in upper case.
async function acknowledgeAnotherNonce(conn) {
  if (conn.index > 0 || !(await conn.frame(0))) return;
  conn.ready();
  const request = await conn.frame(1);
  if (request) conn.acknowledge(request, request.json.nonce.toUpperCase());
}

describe("Discord presence", { concurrency: true }, () => {
  it("makes no connection while the switch is off", () =>
    withPresence({ onConnection: answerNormally }, async (env) => {
      assert.equal(await env.status(), "disabled");
      assert.deepEqual(await env.bridge.call("set_discord_presence", { enabled: false }), { ok: null });
      assert.equal(await env.status(), "disabled");
      // no connection may come within this pause
      await sleep(1500);
      assert.equal(env.peer.connections.length, 0);
    }));

  it("shows the activity, answers pings and clears the activity when switched off", () =>
    withPresence({}, async (env) => {
      const pid = env.bridge.child.pid;
      await switchOn(env.bridge);
      assert.equal(await env.status(), "waiting");
      const conn = await env.peer.connection(0);

      const handshake = await conn.frame(0);
      assert.equal(handshake.op, OP.handshake);
      assert.equal(handshake.raw, `{"client_id":"${APPLICATION_ID}","v":1}`);

      conn.ready();
      const request = await conn.frame(1);
      assert.equal(request.op, OP.frame);
      assert.equal(request.raw, sortedJson(request.json));
      const { nonce, args } = request.json;
      assert.match(nonce, UUID_V4);
      assert.deepEqual(request.json, {
        args: {
          activity: {
            buttons: [{ label: "Kest herunterladen", url: DOWNLOAD_PAGE }],
            details: "Im Launcher",
            state: "Idling",
            timestamps: { start: args.activity.timestamps.start },
            type: 0,
          },
          pid,
        },
        cmd: "SET_ACTIVITY",
        nonce,
      });
      assert.ok(Number.isInteger(args.activity.timestamps.start));
      assert.ok(Math.abs(args.activity.timestamps.start - env.startedAt / 1000) <= 2, "start time is the launcher's start");

      // no acknowledgement yet: the status must not change within this pause
      await sleep(200);
      assert.equal(await env.status(), "waiting");
      conn.acknowledge(request);
      await env.statusBecomes("connected");

      // The pong carries the ping's body byte for byte.
      const ping = '{"b": 1,  "a":[2, "é"]}';
      conn.send(OP.ping, ping);
      const pong = await conn.frame(2);
      assert.equal(pong.op, OP.pong);
      assert.equal(pong.raw, ping);

      assert.deepEqual(await env.bridge.call("set_discord_presence", { enabled: false }), { ok: null });
      assert.equal(await env.status(), "disabled");
      const clearing = await conn.frame(3);
      assert.equal(clearing.op, OP.frame);
      assert.match(clearing.json.nonce, UUID_V4);
      assert.notEqual(clearing.json.nonce, nonce);
      assert.equal(clearing.raw, `{"args":{"activity":null,"pid":${pid}},"cmd":"SET_ACTIVITY","nonce":"${clearing.json.nonce}"}`);
      await conn.ended;
      assert.equal(conn.frames.length, 4);

      // no new connection may come within this pause
      await sleep(1000);
      assert.equal(env.peer.connections.length, 1);
      assert.equal(await env.status(), "disabled");
    }));

  it("uses pipe 3 when only it listens and never a socket of another user", () => {
    // Root can hand a socket file to another user; otherwise only pipe 3 exists.
    const asRoot = process.getuid() === 0;
    const peers = [
      ...(asRoot ? [{ name: "discord-ipc-0", onConnection: answerNormally }] : []),
      { name: "discord-ipc-3", onConnection: answerNormally },
    ];
    return withPresence({ peers }, async (env) => {
      if (asRoot) chownSync(env.peers[0].path, 65534, 65534);
      await switchOn(env.bridge);
      await env.statusBecomes("connected");
      assert.equal(env.peers.at(-1).connections.length, 1);
      if (asRoot) assert.equal(env.peers[0].connections.length, 0);
    });
  });

  it("argument errors leave the switch as it was", () =>
    withPresence({ onConnection: answerNormally }, async (env) => {
      const wrong = [{ enabled: "true" }, { enabled: null }, {}, { enabled: 1 }];
      for (const args of wrong) {
        assert.match((await env.bridge.call("set_discord_presence", args)).err, ARGUMENT_ERROR);
        assert.equal(await env.status(), "disabled");
      }
      // no connection may come within this pause
      await sleep(300);
      assert.equal(env.peer.connections.length, 0);

      await switchOn(env.bridge);
      await env.statusBecomes("connected");
      const conn = env.peer.connections[0];
      for (const args of wrong) {
        assert.match((await env.bridge.call("set_discord_presence", args)).err, ARGUMENT_ERROR);
        assert.equal(await env.status(), "connected");
      }
      // Switching on again stores nothing and leaves the session alone.
      await switchOn(env.bridge);
      // nothing may change within this pause
      await sleep(300);
      assert.equal(await env.status(), "connected");
      assert.equal(conn.frames.length, 2);
      assert.equal(conn.endedAt, null);
      assert.equal(env.peer.connections.length, 1);
    }));

  it("the peer closes while connected: retried after 10 s", () =>
    withPresence({ onConnection: answerNormally }, async (env) => {
      const first = await connectedSession(env);
      first.socket.destroy();
      await env.statusBecomes("waiting");
      await assertLivesOn(env);
      await assertRetryAfterPause(env, first);
    }));

  it("no READY within 8 s: cleared, retried after 10 s", () =>
    withPresence({}, async (env) => {
      await switchOn(env.bridge);
      const first = await env.peer.connection(0);
      const handshake = await first.frame(0);
      await assertClearedAndRetried(env, first, 1, handshake.at);
    }));

  it("an acknowledgement with another nonce does not count: cleared after 8 s, retried after 10 s", () =>
    withPresence({ onConnection: acknowledgeAnotherNonce }, async (env) => {
      await switchOn(env.bridge);
      const first = await env.peer.connection(0);
      const request = await first.frame(1);
      // the wrong nonce must not count within this pause
      await sleep(1000);
      assert.equal(await env.status(), "waiting");
      await assertClearedAndRetried(env, first, 2, request.at);
    }));

  it("an oversized frame ends the session: cleared, retried after 10 s", () =>
    withPresence({ onConnection: answerNormally }, async (env) => {
      const first = await connectedSession(env);
      first.sendRaw(encodeFrame(OP.frame, Buffer.alloc(65537, 0x20)));
      await assertClearedAndRetried(env, first, 2);
    }));

  it("off and on within a second while connected: the next attempt still waits 10 s", () =>
    withPresence({ onConnection: answerNormally }, async (env) => {
      const first = await connectedSession(env);
      // The peer stops reading and its pings fill the pipe with pongs, so the launcher's clearing
      // request cannot go out and the on below lands while the launcher is still busy with the off.
      const sockets = socketsOf(env.bridge.child.pid);
      first.socket.pause();
      for (let i = 0; i < 32; i++) first.send(OP.ping, Buffer.alloc(65536, 0x20));
      await stuckWritingPongs(first.socket);
      const offAt = Date.now();
      assert.deepEqual(await env.bridge.call("set_discord_presence", { enabled: false }), { ok: null });
      assert.deepEqual(await env.bridge.call("set_discord_presence", { enabled: true }), { ok: null });
      // Reading again only once the launcher has given the clearing request up and closed the pipe.
      await until(() => socketsOf(env.bridge.child.pid).length < sockets.length, "the pipe closed");
      assert.ok(Date.now() - offAt >= 450, `the clearing request given up ${Date.now() - offAt} ms after the off`);
      first.socket.resume();
      await first.ended;
      assert.ok(first.frames.slice(2).every((frame) => frame.op === OP.pong), "no clearing request got through");
      await assertLivesOn(env);
      const second = await env.peer.connection(1, 14000);
      const after = second.openedAt - offAt;
      assert.ok(after >= 10400 && after <= 12500, `next attempt ${after} ms after the off`);
    }));
});
