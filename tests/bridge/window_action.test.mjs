import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { makeHome, startBridge, withBridge } from "./harness.mjs";

describe("window_action in the headless stand-in window", () => {
  let home, bridge;
  before(() => {
    home = makeHome();
    bridge = startBridge({ home });
  });
  after(async () => {
    await bridge.close();
    home.cleanup();
  });

  const isMaximized = async () => (await bridge.call("plugin:window|is_maximized", {})).ok;

  it("only the three exact texts are actions", async () => {
    for (const action of ["Maximize", "MINIMIZE", "restore", "", " close", "maximize "]) {
      assert.deepEqual(await bridge.call("window_action", { action }), { err: "Unbekannte Fensteraktion." }, JSON.stringify(action));
    }
  });

  it("a missing or mistyped action is an argument error", async () => {
    for (const args of [{}, { action: null }, { action: 1 }]) {
      const reply = await bridge.call("window_action", args);
      assert.match(reply.err, /`action`/);
      assert.match(reply.err, /window_action/);
    }
  });

  it("maximize toggles; minimize leaves the saved frame alone", async () => {
    assert.equal(await isMaximized(), false);
    assert.deepEqual(await bridge.call("window_action", { action: "maximize" }), { ok: null });
    assert.equal(await isMaximized(), true);
    assert.deepEqual(await bridge.call("window_action", { action: "minimize" }), { ok: null });
    assert.deepEqual(await bridge.call("window_action", { action: "maximize" }), { ok: null });
    assert.equal(await isMaximized(), false);
  });

  it("the drag region's double-click is the same toggle as maximize", async () => {
    const toggle = () => bridge.call("plugin:window|internal_toggle_maximize", {});
    const maximize = () => bridge.call("window_action", { action: "maximize" });
    for (const [first, second] of [
      [toggle, maximize],
      [maximize, toggle],
      [toggle, toggle],
    ]) {
      assert.deepEqual(await first(), { ok: null });
      assert.equal(await isMaximized(), true);
      assert.deepEqual(await second(), { ok: null });
      assert.equal(await isMaximized(), false);
    }
    // the restore by the double-click took the saved frame with it: the next maximize maximises
    assert.deepEqual(await maximize(), { ok: null });
    assert.deepEqual(await toggle(), { ok: null });
    assert.deepEqual(await maximize(), { ok: null });
    assert.equal(await isMaximized(), true);
    assert.deepEqual(await maximize(), { ok: null });
  });
});

describe("window_action from a caller that is no window", () => {
  it("fails with the shell's text before the action is read", () =>
    withBridge({ args: ["--window", "none"] }, async (bridge) => {
      for (const args of [{ action: "maximize" }, {}]) {
        assert.deepEqual(await bridge.call("window_action", args), { err: "the calling webview is not a window" });
      }
    }));
});

describe("close", () => {
  it("ends the process with status 0", async () => {
    const home = makeHome();
    const bridge = startBridge({ home });
    try {
      bridge.send("window_action", { action: "close" });
      assert.deepEqual(await bridge.exited, { code: 0, signal: null });
    } finally {
      home.cleanup();
    }
  });
});

describe("a window whose operations fail unexpectedly", () => {
  const unexpected = { err: "Unerwarteter Fehler im Launcher." };

  it("every window command answers with the failure and the bridge goes on", () =>
    withBridge({ args: ["--window-fails"] }, async (bridge) => {
      for (const [cmd, args] of [
        ["plugin:window|minimize", {}],
        ["plugin:window|internal_toggle_maximize", {}],
        ["plugin:window|is_maximized", {}],
        ["plugin:window|start_dragging", {}],
        ["window_action", { action: "minimize" }],
      ]) {
        assert.deepEqual(await bridge.call(cmd, args), unexpected, cmd);
      }
      assert.deepEqual(await bridge.call("window_action", { action: "Maximize" }), { err: "Unbekannte Fensteraktion." });
    }));

  it("a toggle that fails while it holds the restore record leaves it poisoned", () =>
    withBridge({ args: ["--window-fails"] }, async (bridge) => {
      assert.deepEqual(await bridge.call("window_action", { action: "maximize" }), unexpected);
      for (let i = 0; i < 2; i++) {
        assert.deepEqual(await bridge.call("window_action", { action: "maximize" }), { err: "Fensterstatus ist belegt." });
      }
      assert.deepEqual(await bridge.call("window_action", { action: "minimize" }), unexpected);
    }));
});
