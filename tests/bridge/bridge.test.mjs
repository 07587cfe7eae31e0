import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { makeHome, startBridge } from "./harness.mjs";

describe("command names and permissions", () => {
  let home, bridge;
  before(() => {
    home = makeHome();
    bridge = startBridge({ home });
  });
  after(async () => {
    await bridge.close();
    home.cleanup();
  });

  const cases = [
    { name: "plugin:window|start_dragging", admitted: true },
    { name: "plugin:window|internal_toggle_maximize", admitted: true },
    { name: "plugin:event|listen", admitted: true },
    { name: "plugin:window|maximize", admitted: false },
    { name: "plugin:process|exit", admitted: false },
    { name: "plugin:dialog|message", admitted: false },
    { name: "plugin:opener|open_url", admitted: false },
  ];
  for (const c of cases) {
    it(`${c.name} is ${c.admitted ? "admitted" : "refused"}`, async () => {
      const reply = await bridge.call(c.name, { event: "download-progress" });
      if (c.admitted) assert.notEqual(reply.err, `Command ${c.name} not allowed by ACL`);
      else assert.deepEqual(reply, { err: `Command ${c.name} not allowed by ACL` });
    });
  }

  it("a misspelt own command gets the not-found text", async () => {
    for (const name of ["Load_state", "load_state ", "LOAD_STATE", "lode_state"]) {
      assert.deepEqual(await bridge.call(name, {}), { err: `Command ${name} not found` });
    }
  });
});

describe("a page that is not our own", () => {
  it("gets no shell command and no launcher command", async () => {
    const home = makeHome();
    const bridge = startBridge({ home, args: ["--foreign"] });
    try {
      assert.deepEqual(await bridge.call("plugin:event|listen", {}), { err: "Command plugin:event|listen not allowed by ACL" });
      assert.match((await bridge.call("load_state", {})).err, /not allowed/);
    } finally {
      await bridge.close();
      home.cleanup();
    }
  });
});

describe("another window label", () => {
  it("is refused the window's grants", async () => {
    const home = makeHome();
    const bridge = startBridge({ home, args: ["--window", "other"] });
    try {
      assert.deepEqual(await bridge.call("plugin:window|start_dragging", {}), {
        err: "Command plugin:window|start_dragging not allowed by ACL",
      });
    } finally {
      await bridge.close();
      home.cleanup();
    }
  });
});
