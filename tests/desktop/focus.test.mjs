// Keyboard focus in the real window, with real X input (xdotool): Tab and Shift+Tab stay inside a
// dialog and the first-run wizard (WebKitGTK reports Shift+Tab with the key "Unidentified"), the
// title bar is out of reach of the keyboard meanwhile and a press there does not keep the focus
// outside the dialog, the opener gets the focus back however a dialog closes, the
// focus ring shows for keyboard focus only, and a Modrinth request that outlives its 15 s shows the
// interface's own text although WebKitGTK rejects it with an AbortError of its own.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { join } from "node:path";
import { describe, it } from "node:test";
import { makeHome } from "../bridge/harness.mjs";
import { instanceRecord, launcherWindow, startLauncher, waitFor } from "./webdriver.mjs";

const REQUEST_TIMED_OUT = "Zeitüberschreitung: Modrinth hat nicht innerhalb von 15 Sekunden geantwortet.";
const stored = JSON.stringify({
  schemaVersion: 1,
  instances: [instanceRecord("67e55044-10b1-426f-9247-bb680e5fe0c8", "Nordwelt")],
  settings: { onboardingDone: true, updateChecks: false, glass: 75, motion: false, snapshots: false, displayName: "Spieler" },
});

const xdotool = (...args) => execFileSync("xdotool", args, { encoding: "utf8" }).trim();

// Page-side helpers: what has the focus, and the focusable elements of the topmost dialog.
const HELPERS = `
  const FOCUSABLE = 'button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), a[href], [tabindex="0"]';
  window.__focus = {
    name(el = document.activeElement) {
      if (!el || el === document.body) return "body";
      // a navigation item by its label, without its count
      const label = el.classList.contains("nav-item") ? el.querySelector("span")?.textContent : null;
      return el.getAttribute("aria-label") || label || el.textContent.trim() || el.getAttribute("placeholder") || el.tagName;
    },
    where() {
      const el = document.activeElement;
      return el?.closest(".title-bar") ? "title bar" : el?.closest("[role=dialog]") ? "dialog" : "elsewhere";
    },
    // the place of the focus among the topmost dialog's focusable elements, -1 outside them
    index() {
      return this.dialogFocusable().indexOf(document.activeElement);
    },
    dialogFocusable() {
      const dialogs = document.querySelectorAll("[role=dialog]");
      const dialog = dialogs[dialogs.length - 1];
      return [...dialog.querySelectorAll(FOCUSABLE)].filter((el) => el.getClientRects().length > 0 && !el.closest("[aria-hidden=true]"));
    },
    find(selector, text) {
      return [...document.querySelectorAll(selector)].find((e) => text == null || this.name(e) === text);
    },
    centre(selector, text) {
      const el = this.find(selector, text);
      if (!el) throw new Error("not found: " + selector + " " + text + " in " + [...document.querySelectorAll(selector)].map((e) => this.name(e)));
      const r = el.getBoundingClientRect();
      return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
    },
  };`;

// `state` null: a first start, without a state file
async function open(env = {}, state = stored) {
  const home = makeHome();
  mkdirSync(home.dataDir, { recursive: true });
  if (state !== null) writeFileSync(join(home.dataDir, "state.json"), state);
  const launcher = await startLauncher({ env: { XDG_DATA_HOME: home.env.XDG_DATA_HOME, ...env } });
  const run = (script, ...args) => launcher.execute(script, args);
  await waitFor(() => run("return !!document.querySelector('.login-screen, .first-run-overlay')"), { timeout: 20000, what: "sign-in screen" });
  await run(HELPERS);
  const window = await launcherWindow();
  xdotool("windowactivate", "--sync", window);
  await waitFor(() => run("return document.hasFocus()"), { what: "the page to have the keyboard focus" });
  const key = (name) => xdotool("key", "--clearmodifiers", name);
  // a real press of the primary button at a point of the page
  const press = ([x, y]) => xdotool("mousemove", "--window", window, String(x), String(y), "click", "1");
  const focused = () => run("return window.__focus.name()");
  const where = () => run("return window.__focus.where()");
  const index = () => run("return window.__focus.index()");
  // waits until `read` gives `wanted`; past the deadline the assertion names what it gives instead
  const expectSoon = async (read, wanted, message) => {
    await waitFor(async () => (await read()) === wanted, { what: message }).catch(() => {});
    assert.equal(await read(), wanted, message);
  };
  const centre = (selector, text) => run("return window.__focus.centre(arguments[0], arguments[1])", selector, text);
  const close = async () => {
    await launcher.close();
    home.cleanup();
  };
  return { launcher, window, run, key, press, focused, where, index, expectSoon, centre, close };
}

async function prismWorkspace(app) {
  await app.run("document.querySelector('.login-screen .text-button').click()");
  await waitFor(() => app.run("return !!document.querySelector('.workspace')"), { what: "workspace" });
  await app.run(HELPERS);
}

const dialogTitle = (app) => app.run("return document.querySelector('[role=dialog] h2')?.textContent ?? null");

// Focuses the opener and opens its dialog with the Return key, as a keyboard user does.
async function openWithKeys(app, opener, title) {
  await app.run("window.__focus.find(arguments[0], arguments[1]).focus()", ...opener);
  app.key("Return");
  await waitFor(async () => (await dialogTitle(app)) === title, { what: title });
}

const maximized = (app) => /_NET_WM_STATE_MAXIMIZED_VERT/.test(execFileSync("xprop", ["-id", app.window, "_NET_WM_STATE"], { encoding: "utf8" }));

describe("keyboard focus in the window", () => {
  it("Tab and Shift+Tab stay inside the about and the profile dialog; the title bar is out of reach", async () => {
    const app = await open();
    try {
      await prismWorkspace(app);
      for (const [opener, title] of [
        [[".nav-item", "Über Kest"], "Ein neuer Raum für Minecraft."],
        [[".icon-button", "Profil anpassen"], "Dein Minecraft-Profil"],
      ]) {
        await openWithKeys(app, opener, title);
        assert.equal(await app.run("return document.querySelector('.title-bar').inert"), false, `${title}: title bar usable by pointer`);
        assert.equal(await app.run("return document.querySelector('.workspace').inert"), true, `${title}: workspace shut off`);
        const names = await app.run("return window.__focus.dialogFocusable().map((el) => window.__focus.name(el))");
        const last = names.length - 1;
        assert.ok(names.length >= 2, `${title}: ${names}`);
        await app.run("window.__focus.dialogFocusable()[0].focus()");
        app.key("shift+Tab");
        await app.expectSoon(app.index, last, `${title}: Shift+Tab from the first reaches the last`);
        app.key("Tab");
        await app.expectSoon(app.index, 0, `${title}: Tab from the last reaches the first`);
        // once round in each direction: every step stays inside, in order
        for (const [name, direction] of [["Tab", 1], ["shift+Tab", -1]]) {
          const start = await app.index();
          for (let step = 1; step <= names.length + 1; step++) {
            app.key(name);
            const wanted = (((start + step * direction) % names.length) + names.length) % names.length;
            await app.expectSoon(app.index, wanted, `${title}: ${name} round, step ${step} to ${names[wanted]}`);
            assert.equal(await app.where(), "dialog", `${title}: ${name} round, step ${step}`);
          }
        }
        // WebKitGTK focuses a pressed button, so a press on the maximise button takes the focus to
        // the title bar, and one on the bar itself to the body; the next Tab or Shift+Tab brings it
        // back (the bar's presses alternate with the button's: two in a row would be a double click)
        const BUTTON = ".title-bar [aria-label='Fenster maximieren']";
        for (const [target, keyName, wanted] of [
          [BUTTON, "Tab", 0],
          [".title-bar", "shift+Tab", last],
          [BUTTON, "shift+Tab", last],
          [".title-bar", "Tab", 0],
        ]) {
          const what = `${title}: ${keyName} after a press on ${target}`;
          const wasMaximized = maximized(app);
          app.press(await app.centre(target));
          if (target === BUTTON) {
            await waitFor(() => maximized(app) !== wasMaximized, { what: `${what}: the window toggled` });
            await app.expectSoon(app.where, "title bar", `${what}: the button focused`);
          } else {
            await app.expectSoon(app.focused, "body", `${what}: the focus on the body`);
          }
          app.key(keyName);
          await app.expectSoon(app.index, wanted, what);
        }
        app.key("Escape");
        await waitFor(async () => (await dialogTitle(app)) === null, { what: `${title} closed` });
        await app.expectSoon(app.focused, opener[1], `${title}: the opener has the focus again`);
        assert.equal(await app.run("return document.querySelector('.workspace').inert"), false);
      }
    } finally {
      await app.close();
    }
  });

  it("gives the focus back to the opener however the dialog closes, a real press on the overlay too", async () => {
    const app = await open();
    try {
      await prismWorkspace(app);
      const opener = [".nav-item", "Über Kest"];
      const title = "Ein neuer Raum für Minecraft.";
      const ways = [
        ["a press on the overlay", async () => app.press([20, 400])],
        ["the close button", async () => app.press(await app.centre("[role=dialog] .icon-button", "Schließen"))],
        ["the confirming button", async () => app.press(await app.centre("[role=dialog] .modal-actions .button.primary"))],
        ["Escape", () => app.key("Escape")],
      ];
      for (const [way, closeIt] of ways) {
        await openWithKeys(app, opener, title);
        await closeIt();
        await waitFor(async () => (await dialogTitle(app)) === null, { what: `closed by ${way}` });
        await app.expectSoon(app.focused, "Über Kest", `${way}: the opener has the focus`);
      }
    } finally {
      await app.close();
    }
  });

  it("keeps the wizard's focus inside and rings the heading it hands the focus to only after keyboard use", async () => {
    const ring = (app) => app.run("return getComputedStyle(document.activeElement).outlineStyle");
    for (const input of ["mouse", "keyboard"]) {
      const app = await open({}, null);
      try {
        await waitFor(() => app.run("return !!document.querySelector('.first-run-overlay')"), { what: "wizard" });
        await waitFor(async () => (await app.focused()).includes("Schwarz"), { what: "the wizard's first button focused" });
        if (input === "mouse") {
          app.press(await app.centre(".first-run-overlay button", "Weiter"));
          await waitFor(() => app.run("return !!document.querySelector('.first-run-overlay input')"), { what: "step 2" });
          app.press(await app.centre(".first-run-overlay button", "Kest öffnen"));
        } else {
          app.key("shift+Tab");
          await app.expectSoon(app.focused, "Weiter", "Shift+Tab from the first button reaches the last");
          app.key("Tab");
          await waitFor(async () => (await app.focused()).includes("Schwarz"), { what: "Tab from the last reaches the first" });
          // a press on a title-bar button focuses it; the next Tab or Shift+Tab comes back in
          for (const [keyName, wanted] of [["Tab", /Schwarz/], ["shift+Tab", /^Weiter$/]]) {
            app.press(await app.centre(".title-bar [aria-label='Fenster maximieren']"));
            await waitFor(async () => (await app.where()) === "title bar", { what: `${keyName}: the title bar's button focused` });
            app.key(keyName);
            await waitFor(async () => wanted.test(await app.focused()), { what: `${keyName} from the title bar back into the wizard` });
          }
          app.key("Return");
          await waitFor(() => app.run("return !!document.querySelector('.first-run-overlay input')"), { what: "step 2" });
          // step 2 focuses its first element; Tab walks on to "Kest öffnen", the last
          const names = await app.run("return window.__focus.dialogFocusable().map((el) => window.__focus.name(el))");
          assert.equal(names.at(-1), "Kest öffnen", String(names));
          await app.expectSoon(app.index, 0, "step 2's first element focused");
          for (let step = 1; step < names.length; step++) {
            app.key("Tab");
            await app.expectSoon(app.index, step, `Tab stays inside the wizard, step ${step}`);
          }
          app.key("Return");
        }
        await waitFor(async () => (await app.focused()) === "Willkommen bei Kest.", { what: `${input}: the heading focused` });
        assert.equal(await ring(app), input === "mouse" ? "none" : "solid", `${input}: the heading's focus ring`);
      } finally {
        await app.close();
      }
    }
  });

  it("moves through the settings tabs with Tab and opens one with Return or Space", async () => {
    const app = await open();
    try {
      await prismWorkspace(app);
      await app.run("window.__focus.find('.nav-item', 'Einstellungen').click()");
      await waitFor(() => app.run("return !!document.querySelector('[role=tablist] [role=tab]')"), { what: "settings tabs" });
      const tabs = await app.run("return [...document.querySelectorAll('[role=tablist][aria-label=Bereiche] [role=tab]')].map((t) => t.textContent.trim())");
      assert.ok(tabs.length >= 3, String(tabs));
      // the selected tab and the name of the panel it shows
      const shown = () =>
        app.run(`const tab = document.querySelector('[role=tab][aria-selected=true]');
          const panel = document.getElementById(tab.getAttribute('aria-controls'));
          return tab.textContent.trim() + ' / ' + document.getElementById(panel.getAttribute('aria-labelledby')).textContent.trim();`);
      await app.run("window.__focus.find('[role=tab]', arguments[0]).focus()", tabs[0]);
      for (const [step, key] of [[1, "Return"], [2, "space"]]) {
        app.key("Tab");
        await app.expectSoon(app.focused, tabs[step], `Tab reaches the tab ${tabs[step]}`);
        app.key(key);
        await app.expectSoon(shown, `${tabs[step]} / ${tabs[step]}`, `${key} shows ${tabs[step]} in the panel`);
      }
      app.key("shift+Tab");
      await app.expectSoon(app.focused, tabs[1], "Shift+Tab goes back one tab");
    } finally {
      await app.close();
    }
  });

  it("shows its own text when a Modrinth search outlives its 15 s", async () => {
    // a proxy that takes the tunnel request and never answers: the page's fetch stays pending
    const tunnels = [];
    const held = [];
    const proxy = createServer((socket) => {
      held.push(socket);
      socket.once("data", (data) => tunnels.push({ line: data.toString().split("\r\n")[0], at: Date.now() }));
    });
    await new Promise((resolve) => proxy.listen(0, "127.0.0.1", resolve));
    const app = await open({ https_proxy: `http://127.0.0.1:${proxy.address().port}`, no_proxy: "127.0.0.1,localhost" });
    try {
      await prismWorkspace(app);
      const clicked = Date.now();
      await app.run("[...document.querySelectorAll('.nav-item')].find((e) => e.textContent.includes('Entdecken')).click()");
      await waitFor(() => app.run("return document.body.textContent.includes('Modrinth wird durchsucht')"), { what: "search under way" });
      // timed from the search's tunnel request, as the proxy saw it: on a busy machine the page's text
      // reaches the test late, and timing from it would shorten the wait
      const search = await waitFor(() => tunnels.find((tunnel) => tunnel.at >= clicked), { what: "the search's tunnel request" });
      const text = await waitFor(() => app.run("return document.querySelector('.main-content [role=alert], .main-content .error-state')?.textContent ?? null"), {
        timeout: 25000,
        interval: 250,
        what: "the search's error",
      });
      const waited = Date.now() - search.at;
      assert.match(text, /Verbindung unterbrochen/);
      assert.ok(text.includes(REQUEST_TIMED_OUT), text);
      assert.ok(!/Fetch is aborted/.test(text), text);
      assert.ok(waited >= 14000, `gave up after ${waited} ms`);
      assert.ok(search.line.startsWith("CONNECT api.modrinth.com:443"), search.line);
    } finally {
      await app.close();
      held.forEach((socket) => socket.destroy());
      proxy.close();
    }
  });
});
