import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { launchBrowser, openLauncher, serveDist } from "./harness.mjs";

let server, browser;
before(async () => {
  server = await serveDist();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  server?.close();
});

describe("start-up", () => {
  it("holds the start-up screen 650 ms even when every call answers at once, then shows the sign-in layout", async () => {
    const app = await openLauncher(browser, server.url, { desktop: true, clock: true });
    const { page } = app;
    await page.clock.runFor(100);
    await page.getByText("Dein Launcher ist bereit").waitFor();
    assert.equal(await page.getByRole("progressbar", { name: "Startfortschritt" }).getAttribute("aria-valuenow"), "100");
    await page.clock.runFor(540);
    assert.equal(await page.locator(".startup-screen").count(), 1);
    await page.clock.runFor(20);
    await page.locator(".login-screen").waitFor();
    assert.equal(await page.locator(".startup-screen").count(), 0);
    assert.deepEqual(app.errors, []);
    await app.close();
  });
});
