import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { documentWith, instanceRecord, openLauncher, withDistBrowser } from "./harness.mjs";

const DAMAGED =
  "Die gespeicherten Daten sind beschädigt oder stammen aus einer anderen Version. Sie wurden nicht überschrieben.";
const ACCOUNT = { id: "a1", name: "Steve", skin: null, skinModel: "default", authenticatedAt: 1 };

const env = withDistBrowser();

const progress = (page) => page.getByRole("progressbar", { name: "Startfortschritt" }).getAttribute("aria-valuenow");
const status = (page) => page.locator(".startup-status").textContent();

describe("start-up screen and gate", () => {
  it("holds the start-up screen 650 ms even when every call answers at once", async () => {
    const app = await openLauncher(env.browser, env.server.url, { desktop: true, clock: true });
    const { page } = app;
    await page.clock.runFor(100);
    await page.getByText("Dein Launcher ist bereit").waitFor();
    assert.equal(await progress(page), "100");
    assert.equal(await page.locator(".startup-percent").textContent(), "100%");
    await page.clock.runFor(540);
    assert.equal(await page.locator(".startup-screen").count(), 1);
    await page.clock.runFor(20);
    await page.locator(".login-screen").waitFor();
    assert.equal(await page.locator(".startup-screen, .title-bar .window-buttons").count(), 1, "title bar above the sign-in layout");
    assert.deepEqual(app.errors, []);
    await app.close();
  });

  it("shows each stage's text and figure, and waits for the held call", async () => {
    const cases = [
      { held: ["load_state", "auth_configuration", "restore_account"], text: "Instanzen und Einstellungen laden", value: "0" },
      { held: ["load_state"], text: "Instanzen und Einstellungen laden", value: "60" },
      { held: ["auth_configuration"], text: "Anmeldung vorbereiten", value: "75" },
      { held: ["restore_account"], text: "Gespeicherte Sitzung prüfen", value: "65" },
    ];
    for (const { held, text, value } of cases) {
      const replies = Object.fromEntries(held.map((name) => [name, "hold"]));
      const app = await openLauncher(env.browser, env.server.url, { desktop: true, clock: true, replies });
      await app.page.clock.runFor(3000);
      assert.equal(await status(app.page), text, held.join());
      assert.equal(await progress(app.page), value, held.join());
      for (const name of held) await app.release(name, { ok: null });
      await app.page.clock.runFor(10);
      await app.page.locator(".login-screen").waitFor();
      await app.close();
    }
  });

  it("offers the preview link 1.8 s after showing, only while a slow restore keeps it waiting", async () => {
    const app = await openLauncher(env.browser, env.server.url, { desktop: true, clock: true, replies: { restore_account: "hold" } });
    const { page } = app;
    const link = page.getByRole("button", { name: "Ohne Anmeldung fortfahren" });
    await page.clock.runFor(1790);
    assert.equal(await link.count(), 0);
    await page.clock.runFor(20);
    await link.waitFor();
    await link.click();
    await page.clock.runFor(10);
    await page.locator(".workspace").waitFor();
    assert.equal(await page.locator(".preview-tag").textContent(), "PRISM-MODUS");
    // a restore that answers after Prism mode was chosen is dropped
    await app.release("restore_account", { ok: ACCOUNT });
    await page.clock.runFor(10);
    assert.equal(await page.locator(".preview-tag").count(), 1);
    assert.doesNotMatch(await page.locator(".profile-panel").innerText(), /Steve/);
    await app.close();
  });

  it("offers no preview link while Prism mode is not allowed", async () => {
    const replies = {
      restore_account: "hold",
      auth_configuration: { ok: { configured: true, clientId: "x", previewAllowed: false } },
    };
    const app = await openLauncher(env.browser, env.server.url, { desktop: true, clock: true, replies });
    await app.page.clock.runFor(4000);
    assert.equal(await status(app.page), "Gespeicherte Sitzung prüfen");
    assert.equal(await app.page.getByText("Ohne Anmeldung fortfahren").count(), 0);
    await app.close();
  });

  it("a stored sign-in leads straight to the workspace", async () => {
    const app = await openLauncher(env.browser, env.server.url, { desktop: true, clock: true, replies: { restore_account: { ok: ACCOUNT } } });
    await app.page.clock.runFor(700);
    await app.page.locator(".workspace").waitFor();
    assert.equal(await app.page.locator(".preview-tag").count(), 0);
    assert.match(await app.page.locator(".main-content h1").textContent(), /Willkommen zurück\./);
    await app.close();
  });

  it("marks the mount and the gate, and fetches the screens after the mount and the 3D engine after the workspace's first frames", async () => {
    const app = await openLauncher(env.browser, env.server.url, { desktop: true, replies: { restore_account: { ok: ACCOUNT } } });
    const { page } = app;
    // in the page's clock: the second frame that begins after the workspace is in the document
    const secondFrame = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const seen = () => {
            if (!document.querySelector(".workspace")) return false;
            requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now())));
            return true;
          };
          if (seen()) return;
          const observer = new MutationObserver(() => seen() && observer.disconnect());
          observer.observe(document.body, { childList: true, subtree: true });
        }),
    );
    await page.locator(".skin-canvas").waitFor();
    // a resource's entry is written when its fetch ends
    await page.waitForFunction(() => performance.getEntriesByType("resource").some((entry) => /\/assets\/skinViewer-[^/]*\.js$/.test(entry.name)));
    const started = await page.evaluate(() => {
      const mark = (name) => performance.getEntriesByName(name)[0]?.startTime;
      const fetched = (pattern) => performance.getEntriesByType("resource").find((entry) => pattern.test(entry.name))?.startTime;
      return {
        mount: mark("kest-startup-mount"),
        gate: mark("kest-startup-gate"),
        screens: fetched(/\/assets\/screens-[^/]*\.js$/),
        viewer: fetched(/\/assets\/skinViewer-[^/]*\.js$/),
      };
    });
    for (const [name, value] of Object.entries(started)) assert.equal(typeof value, "number", name);
    // the page's clock is coarsened, so allow it a millisecond
    assert.ok(started.gate - started.mount >= 649, `gate ${started.gate - started.mount} ms after the mount`);
    assert.ok(started.screens >= started.mount, "the screens' chunk is fetched once the start-up screen has mounted");
    assert.ok(started.viewer >= secondFrame, "the 3D stage loads after the workspace's first two frames");
    await app.close();
  });

  it("cuts its font lists to the installed families while the start-up screen shows, drawing text as the full lists do", async () => {
    const app = await openLauncher(env.browser, env.server.url, { desktop: true, replies: { restore_account: "hold" } });
    const { page } = app;
    await page.locator(".startup-screen").waitFor();
    const drawn = await page.evaluate(() => {
      const root = document.documentElement;
      const declared = (name) => {
        for (const sheet of document.styleSheets)
          for (const rule of sheet.cssRules) if (rule.selectorText === ":root" && rule.style.getPropertyValue(name)) return rule.style.getPropertyValue(name).trim();
        return "";
      };
      const width = (font) => {
        const span = document.createElement("span");
        span.style.font = font;
        span.textContent = "Kest Client 0.4 · Einstellungen „Übersicht“ 100%";
        document.body.append(span);
        const { width } = span.getBoundingClientRect();
        span.remove();
        return width;
      };
      return ["--font-ui", "--font-mono"].map((name) => {
        const full = declared(name);
        const cut = getComputedStyle(root).getPropertyValue(name).trim();
        const sizes = ["500 14px", "800 30px", "700 9px", "11px"];
        return { name, full, cut, same: sizes.every((size) => width(`${size} ${full}`) === width(`${size} ${cut}`)) };
      });
    });
    for (const { name, full, cut, same } of drawn) {
      assert.ok(full, `${name} in the style sheet`);
      assert.ok(cut.endsWith(full.split(",").at(-1).trim()), `${name} keeps its generic family: ${cut}`);
      assert.ok(same, `${name}: "${cut}" draws as "${full}"`);
    }
    assert.deepEqual(app.errors, []);
    await app.close();
  });

  it("keeps the asset ticker on its first entry under reduced motion or with motion off", async () => {
    const ticker = (page) => page.locator(".startup-ticker code").textContent();
    const moving = await openLauncher(env.browser, env.server.url, { desktop: true, clock: true, replies: { restore_account: "hold" } });
    await moving.page.clock.runFor(65 * 2 + 5);
    assert.equal(await ticker(moving.page), "artwork/cherry-grove.png");
    await moving.close();

    const reduced = await openLauncher(env.browser, env.server.url, { desktop: true, clock: true, reducedMotion: "reduce", replies: { restore_account: "hold" } });
    await reduced.page.clock.runFor(500);
    assert.equal(await ticker(reduced.page), "kest.svg");
    await reduced.close();

    const off = documentWith([], { motion: false });
    const still = await openLauncher(env.browser, env.server.url, { desktop: true, clock: true, replies: { restore_account: "hold", load_state: { ok: off } } });
    await still.page.clock.runFor(500);
    assert.equal(await ticker(still.page), "kest.svg");
    await still.close();
  });
});

describe("a stored document that fails its check", () => {
  it("shows the load-error screen with the failure's text, saves nothing, and loads again on retry", async () => {
    const cases = [
      [{ ok: JSON.stringify({ schemaVersion: 1, instances: "keine", settings: {} }) }, DAMAGED],
      [{ ok: "{nicht json" }, /JSON/],
      [{ ok: 42 }, "Die Antwort des Launchers konnte nicht gelesen werden."],
      [{ err: "Zugriff verweigert (os error 13)" }, "Zugriff verweigert (os error 13)"],
    ];
    for (const [reply, text] of cases) {
      const app = await openLauncher(env.browser, env.server.url, { desktop: true, clock: true, replies: { load_state: reply } });
      const { page } = app;
      await page.clock.runFor(2000);
      await page.getByRole("heading", { name: "Daten konnten nicht geladen werden" }).waitFor();
      const shown = await page.getByRole("alert").textContent();
      if (text instanceof RegExp) assert.match(shown, text);
      else assert.equal(shown, text);
      assert.equal((await app.calls("auth_configuration")).length, 1, "the sign-in calls still run");
      assert.equal((await app.calls("restore_account")).length, 1);
      await app.setReply("load_state", { ok: documentWith([instanceRecord({ name: "Zurück" })]) });
      await page.getByRole("button", { name: "Erneut versuchen" }).click();
      await page.clock.runFor(10);
      await page.locator(".login-screen").waitFor();
      assert.equal((await app.calls("load_state")).length, 2);
      assert.equal((await app.calls("save_state")).length, 0);
      await app.close();
    }
  });

  it("in the browser preview leaves the stored text as it was, also when the page goes", async () => {
    const stored = '{"schemaVersion":1,"instances":[{"id":"kaputt"}],"settings":{}}';
    const app = await openLauncher(env.browser, env.server.url, { storage: stored });
    const { page } = app;
    await page.getByRole("heading", { name: "Daten konnten nicht geladen werden" }).waitFor();
    assert.equal(await page.getByRole("alert").textContent(), DAMAGED);
    await page.reload();
    await page.getByRole("heading", { name: "Daten konnten nicht geladen werden" }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem("lumo.state.v1")), stored);
    await app.close();
  });
});

describe("a screens' chunk that fails to load", () => {
  const CHUNK = /\/assets\/screens-[^/?]*\.js(\?.*)?$/;
  // chromium fetches a failed module again on the next import; WebKit keeps the failure for its
  // address, which the second case plays by failing every request for it without a query
  for (const { name, addressFails } of [
    { name: "fetches it again once it can be fetched", addressFails: false },
    { name: "fetches it under a query while its address keeps failing", addressFails: true },
  ]) {
    it(`shows the load-error screen, and a retry ${name}`, async () => {
      const requests = [];
      let down = true;
      const beforeLoad = (page) =>
        page.route(CHUNK, (route) => {
          const { search } = new URL(route.request().url());
          requests.push(search);
          return down || (addressFails && search === "") ? route.abort("connectionrefused") : route.continue();
        });
      const app = await openLauncher(env.browser, env.server.url, { desktop: true, beforeLoad });
      const { page } = app;
      const heading = page.getByRole("heading", { name: "Daten konnten nicht geladen werden" });
      const retry = page.getByRole("button", { name: "Erneut versuchen" });
      await heading.waitFor();
      assert.notEqual((await page.getByRole("alert").textContent()).trim(), "", "the failure's text");
      await page.getByText("Deine vorhandenen Daten bleiben erhalten.").waitFor();
      assert.equal(await page.locator(".startup-screen").count(), 0);

      // still unreachable: the retry asks again and the screen comes back with its failure
      let asked = page.waitForRequest(CHUNK);
      await retry.click();
      await asked;
      await heading.waitFor();

      down = false;
      asked = page.waitForRequest(CHUNK);
      await retry.click();
      await asked;
      await page.locator(".login-screen").waitFor();
      // the last request is the one that loaded the chunk
      assert.equal(requests.at(-1), addressFails ? "?attempt=2" : "");
      assert.equal((await app.calls("save_state")).length, 0);
      assert.deepEqual(app.errors, []);
      await app.close();
    });
  }
});

describe("closing", () => {
  it("a run without a change writes nothing; the close button saves once, then closes the window", async () => {
    const instance = instanceRecord();
    const doc = documentWith([instance]);
    const app = await openLauncher(env.browser, env.server.url, { desktop: true, clock: true, replies: { load_state: { ok: doc }, restore_account: { ok: ACCOUNT } } });
    const { page } = app;
    await page.clock.runFor(5000);
    await page.locator(".workspace").waitFor();
    await page.getByRole("button", { name: "Meine Instanzen" }).click();
    await page.clock.runFor(1000);
    assert.equal((await app.calls("save_state")).length, 0);
    await page.locator(".title-bar").getByRole("button", { name: "Launcher schließen" }).click();
    await page.clock.runFor(10);
    const calls = (await app.calls()).filter((c) => c.name === "save_state" || c.name === "window_action");
    assert.deepEqual(calls.map((c) => c.name), ["save_state", "window_action"]);
    const saved = JSON.parse(calls[0].args.json);
    assert.deepEqual(saved.instances.map((i) => [i.id, i.name]), [[instance.id, instance.name]]);
    assert.deepEqual(calls[1].args, { action: "close" });
    await app.close();
  });

  it("a failed close from the title bar is shown as a notice and the window stays", async () => {
    const app = await openLauncher(env.browser, env.server.url, { desktop: true, clock: true, replies: { restore_account: { ok: ACCOUNT }, window_action: { err: "Fensterstatus ist belegt." } } });
    const { page } = app;
    await page.clock.runFor(700);
    await page.locator(".title-bar").getByRole("button", { name: "Launcher schließen" }).click();
    await page.clock.runFor(10);
    assert.equal(await page.locator(".toast").innerText(), "Fensterstatus ist belegt.");
    await page.clock.runFor(7000);
    assert.equal(await page.locator(".toast").count(), 0, "the notice goes after 7 s");
    await app.close();
  });
});
