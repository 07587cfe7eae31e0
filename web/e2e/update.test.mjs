// The self-update flow in the page with the recording stand-in: the automatic check 2 s after the
// start-up gate, the workspace's notice, the settings page's panel and the installation's order.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { documentWith, focusOn, openLauncher, withDistBrowser } from "./harness.mjs";

const account = { id: "0123456789abcdef0123456789abcdef", name: "Spieler", skin: null, skinModel: "default", authenticatedAt: 1 };
const found = { ok: { rid: 4, version: "0.4.5", currentVersion: "0.4.4", date: null, body: "" } };

const shared = withDistBrowser();

async function start(settings = {}, replies = {}) {
  const app = await openLauncher(shared.browser, shared.server.url, {
    desktop: true,
    clock: true,
    replies: { load_state: { ok: documentWith([], settings) }, restore_account: { ok: account }, "plugin:updater|check": found, ...replies },
  });
  await app.page.clock.runFor(700);
  await app.page.locator(".workspace").waitFor();
  return app;
}

const checks = (app) => app.calls("plugin:updater|check");

describe("self-update", () => {
  it("checks 2 s after start-up, shows the notice, and installs after saving, then restarts", async () => {
    const app = await start({}, { "plugin:updater|download_and_install": "hold" });
    const { page } = app;
    await page.clock.runFor(1900);
    assert.deepEqual(await checks(app), []);
    await page.clock.runFor(200);
    await page.waitForFunction(() => window.__standIn.calls.some((c) => c.name === "plugin:updater|check"));
    assert.deepEqual((await checks(app)).map((c) => c.args), [{ timeout: 15000 }]);

    const notice = page.locator("button.update-available");
    await notice.waitFor();
    assert.equal((await notice.innerText()).trim(), "Kest 0.4.5 verfügbar · Einstellungen öffnen");
    await notice.click();
    const panel = page.locator(".update-panel");
    await panel.getByText("Kest 0.4.5 ist verfügbar.").waitFor();
    assert.ok(await panel.isVisible());

    // "Später" gives the focus back to the button that asked
    await panel.getByRole("button", { name: "Update installieren" }).click();
    await page.getByRole("dialog", { name: "Kest 0.4.5 installieren" }).getByRole("button", { name: "Später" }).click();
    assert.equal(await focusOn(page, ".update-panel .button.primary"), "Update installieren");
    await panel.getByRole("button", { name: "Update installieren" }).click();
    await page.getByRole("dialog", { name: "Kest 0.4.5 installieren" }).getByRole("button", { name: "Installieren und neu starten" }).click();
    await page.waitForFunction(() => window.__standIn.calls.some((c) => c.name === "plugin:updater|download_and_install"));
    const calls = (await app.calls()).map((c) => c.name);
    const install = calls.indexOf("plugin:updater|download_and_install");
    assert.ok(calls.lastIndexOf("save_state", install) >= 0 && calls.lastIndexOf("save_state", install) < install, "saved before the download");
    assert.deepEqual((await app.calls("plugin:updater|download_and_install"))[0].args, { rid: 4 });

    await page.evaluate(() => {
      window.__standIn.emit("updater-download", { event: "Started", data: { contentLength: 200 } });
      window.__standIn.emit("updater-download", { event: "Progress", data: { chunkLength: 101 } });
    });
    await panel.getByText("Update wird heruntergeladen und geprüft …").waitFor();
    assert.equal(await page.getByRole("progressbar", { name: "Update-Download" }).getAttribute("value"), "51");
    await app.release("plugin:updater|download_and_install", { ok: null });
    await page.waitForFunction(() => window.__standIn.calls.some((c) => c.name === "plugin:process|restart"));
    assert.deepEqual(app.errors, []);
    await app.close();
  });

  it("makes no automatic check with update checks off; the button still checks", async () => {
    const app = await start({ updateChecks: false }, { "plugin:updater|check": { ok: null } });
    const { page } = app;
    await page.clock.runFor(5000);
    assert.deepEqual(await checks(app), []);
    await page.locator(".sidebar").getByRole("button", { name: "Einstellungen" }).click();
    const panel = page.locator(".update-panel");
    await page.getByRole("tab", { name: "Discord & Updates" }).click();
    await panel.getByRole("button", { name: "Nach Updates suchen" }).click();
    await panel.getByText("Du verwendest die neueste veröffentlichte Version.").waitFor();
    assert.equal((await checks(app)).length, 1);
    assert.equal(await page.locator("button.update-available").count(), 0);
    await app.close();
  });
});
