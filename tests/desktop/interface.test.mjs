// The interface in the real window: start-up, the sign-in layout, Prism mode's workspace, a dialog,
// and the close path that saves the document once before the window goes.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { describe, it } from "node:test";
import { join } from "node:path";
import { makeHome } from "../bridge/harness.mjs";
import { instanceRecord, startLauncher, waitFor } from "./webdriver.mjs";

const DAMAGED =
  "Die gespeicherten Daten sind beschädigt oder stammen aus einer anderen Version. Sie wurden nicht überschrieben.";

function homeWith(stateText) {
  const home = makeHome();
  mkdirSync(home.dataDir, { recursive: true });
  if (stateText !== undefined) writeFileSync(join(home.dataDir, "state.json"), stateText);
  return home;
}

const world = instanceRecord("67e55044-10b1-426f-9247-bb680e5fe0c8", "Nordwelt");
const stored = JSON.stringify({
  schemaVersion: 1,
  instances: [world],
  settings: { onboardingDone: true, glass: 75, motion: true, snapshots: false, displayName: "Spieler" },
});

const text = (launcher, css) => launcher.execute(`return document.querySelector(${JSON.stringify(css)})?.innerText ?? null`);

describe("the interface in the window", () => {
  it("starts into the sign-in layout, opens Prism mode's workspace and a dialog, and saves once when closed", async () => {
    const home = homeWith(stored);
    const launcher = await startLauncher({ env: { XDG_DATA_HOME: home.env.XDG_DATA_HOME }, recordExit: true });
    try {
      await waitFor(async () => (await text(launcher, ".login-screen")) !== null, { timeout: 15000, what: "sign-in layout" });
      assert.equal(await launcher.execute("return document.querySelectorAll('.title-bar .window-button').length"), 3);
      await launcher.click(".login-screen .text-button");
      await waitFor(async () => (await text(launcher, ".workspace")) !== null, { what: "workspace" });
      assert.match(await text(launcher, ".sidebar"), /Nordwelt/);
      assert.equal(await text(launcher, ".preview-tag"), "PRISM-MODUS");
      assert.equal(await launcher.execute("return document.querySelector('.app-shell').className"), "app-shell native");
      await launcher.click(".sidebar-bottom .nav-item.muted");
      await waitFor(async () => (await text(launcher, "[role=dialog] h2")) === "Ein neuer Raum für Minecraft.", { what: "about dialog" });
      assert.equal(await launcher.execute("return document.querySelector('.workspace').inert"), true);
      await launcher.click(".modal .button.primary");
      await waitFor(async () => (await launcher.execute("return document.querySelector('[role=dialog]') === null && !document.querySelector('.workspace').inert")), { what: "dialog closed" });
      const before = readFileSync(join(home.dataDir, "state.json"), "utf8");
      assert.equal(before, stored, "nothing written during the run");
      // the window goes before the click's reply could come back
      await launcher.execute("setTimeout(() => document.querySelector('.title-bar .window-close').click(), 0); return null;");
      assert.equal(await launcher.exitStatus(), 0);
      const saved = JSON.parse(readFileSync(join(home.dataDir, "state.json"), "utf8"));
      assert.deepEqual(saved.instances.map((i) => i.name), ["Nordwelt"]);
      assert.ok(existsSync(join(home.dataDir, "state.backup.json")), "the save kept a backup");
    } finally {
      await launcher.close();
      home.cleanup();
    }
  });

  it("shows the load-error screen for a damaged state file and leaves the file as it was", async () => {
    const damaged = '{"schemaVersion":1,"instances":[{"id":1}],"settings":{}}';
    const home = homeWith(damaged);
    const launcher = await startLauncher({ env: { XDG_DATA_HOME: home.env.XDG_DATA_HOME } });
    try {
      await waitFor(async () => (await text(launcher, ".boot-screen")) !== null, { timeout: 15000, what: "load-error screen" });
      assert.match(await text(launcher, ".boot-screen"), /Daten konnten nicht geladen werden/);
      assert.equal(await text(launcher, ".boot-screen [role=alert]"), DAMAGED);
      await launcher.click(".boot-screen .button");
      await waitFor(async () => (await text(launcher, ".boot-screen")) !== null, { what: "load-error screen again" });
      assert.equal(readFileSync(join(home.dataDir, "state.json"), "utf8"), damaged);
    } finally {
      await launcher.close();
      home.cleanup();
    }
  });

  it("toggles maximise by a double click on the empty title bar and on the brand, through the shell", async () => {
    const home = homeWith(undefined);
    const launcher = await startLauncher({ env: { XDG_DATA_HOME: home.env.XDG_DATA_HOME } });
    try {
      await waitFor(async () => (await text(launcher, ".login-screen")) !== null, { timeout: 15000, what: "sign-in layout" });
      const maximized = async () => (await launcher.invoke("plugin:window|is_maximized")).ok;
      // at a point of the page, 24 px down: inside the 48 px bar; the window ends in `wanted`
      const doubleClick = async (x, wanted, what) => {
        const click = [{ type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }];
        await launcher.actions([
          { type: "pointer", id: "mouse", parameters: { pointerType: "mouse" },
            actions: [{ type: "pointerMove", duration: 0, origin: "viewport", x, y: 24 }, ...click, ...click] },
        ]);
        await waitFor(async () => (await maximized()) === wanted, { what });
      };
      const brand = await launcher.execute("const r = document.querySelector('.brand strong').getBoundingClientRect(); return Math.round(r.x + r.width / 2);");
      assert.equal(await maximized(), false);
      await doubleClick(700, true, "maximised by the empty middle of the bar");
      await doubleClick(brand, false, "restored by the brand, which passes the press to the bar");
      assert.equal(await launcher.execute("return document.querySelector('.login-screen') !== null"), true);
    } finally {
      await launcher.close();
      home.cleanup();
    }
  });
});
