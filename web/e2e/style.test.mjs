import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { instanceRecord, openLauncher, openWorkspace, withDistBrowser } from "./harness.mjs";

const env = withDistBrowser();

const frameBackground = (page) => page.locator(".app-shell").evaluate((el) => getComputedStyle(el).backgroundColor);

// The frame's colour once its 0.24 s transition is over: CSS transitions run on real time, not on
// the page's fake clock, so a loaded machine may still be inside it. Gives the last colour seen.
async function settledBackground(page, expected, timeoutMs = 3000) {
  const end = Date.now() + timeoutMs;
  let colour = await frameBackground(page);
  while (colour !== expected && Date.now() < end) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    colour = await frameBackground(page);
  }
  return colour;
}

describe("visual style", () => {
  it("follows the glass setting in the workspace and keeps 0.74 before it", async () => {
    for (const [glass, colour] of [
      [0, "rgba(6, 10, 18, 0)"],
      [100, "rgb(6, 10, 18)"],
      [40, "rgba(6, 10, 18, 0.4)"],
    ]) {
      const app = await openLauncher(env.browser, env.server.url, { desktop: true, clock: true, replies: { load_state: { ok: JSON.stringify({ schemaVersion: 1, instances: [], settings: { glass, motion: true, snapshots: false, displayName: "S" } }) } } });
      await app.page.clock.runFor(10);
      assert.equal(await frameBackground(app.page), "rgba(6, 10, 18, 0.74)", "start-up screen");
      await app.page.clock.runFor(700);
      await app.page.locator(".login-screen").waitFor();
      assert.equal(await frameBackground(app.page), "rgba(6, 10, 18, 0.74)", "sign-in layout");
      await app.page.getByRole("button", { name: "Ohne Anmeldung ansehen" }).click();
      await app.page.locator(".workspace").waitFor();
      await app.page.clock.runFor(300);
      assert.equal(await settledBackground(app.page, colour), colour, `glass ${glass}`);
      assert.equal(await app.page.evaluate(() => getComputedStyle(document.body).backgroundImage), "none", "desktop page is transparent");
      await app.close();
    }
  });

  it("recolours with the accent, also inside an open dialog", async () => {
    const app = await openWorkspace(env.browser, env.server.url, { settings: { accent: "violet" } });
    const { page } = app;
    assert.equal(await page.evaluate(() => document.documentElement.style.getPropertyValue("--accent")), "#b39bff");
    const active = await page.locator(".nav-item.active").evaluate((el) => getComputedStyle(el).boxShadow);
    assert.match(active, /rgb\(179, 155, 255\) 3px 0px 0px 0px inset/);
    await page.getByRole("button", { name: /Über Kest/ }).click();
    const primary = await page.getByRole("button", { name: "Alles klar" }).evaluate((el) => getComputedStyle(el).backgroundImage);
    assert.match(primary, /rgb\(179, 155, 255\)\)$/);
    await app.close();
  });

  it("runs no page animation with motion off, while spinners keep turning", async () => {
    const app = await openWorkspace(env.browser, env.server.url, { settings: { motion: false } });
    const { page } = app;
    assert.match(await page.locator(".app-shell").getAttribute("class"), /reduce-motion/);
    assert.equal(await page.locator(".main-content").evaluate((el) => getComputedStyle(el).animationName), "none");
    const spin = await page.evaluate(() => {
      const probe = document.createElement("span");
      probe.className = "spin";
      document.querySelector(".main-content").append(probe);
      return getComputedStyle(probe).animationName;
    });
    assert.equal(spin, "spin");
    await app.close();
    const moving = await openWorkspace(env.browser, env.server.url);
    assert.equal(await moving.page.locator(".main-content").evaluate((el) => getComputedStyle(el).animationName), "appear");
    await moving.close();
  });

  it("shows one grid column up to 1,000 px and as many as fit above", async () => {
    const instances = [1, 2, 3].map((n) => instanceRecord({ name: `Welt ${n}` }));
    for (const [width, columns] of [
      [1000, 1],
      [1001, 2],
      [1440, 3],
    ]) {
      const app = await openWorkspace(env.browser, env.server.url, { instances, viewport: { width, height: 900 } });
      const count = await app.page.locator(".instance-grid").evaluate((el) => getComputedStyle(el).gridTemplateColumns.split(" ").length);
      assert.equal(count, columns, `width ${width}`);
      await app.close();
    }
  });
});
