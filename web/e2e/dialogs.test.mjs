// The dialog frame on its own, nested, served by the Vite dev server from a fixture page.
import assert from "node:assert/strict";
import { dirname, join } from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { createServer } from "vite";
import { launchBrowser } from "./harness.mjs";

const WEB = join(dirname(fileURLToPath(import.meta.url)), "..");
let vite, base, browser;
before(async () => {
  vite = await createServer({ root: WEB, configFile: join(WEB, "vite.config.ts"), logLevel: "error", server: { port: 0, strictPort: false, hmr: false } });
  await vite.listen();
  base = vite.resolvedUrls.local[0];
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await vite?.close();
});

async function open(query = "") {
  const page = await browser.newPage();
  await page.goto(`${base}e2e/fixtures/dialogs.html${query}`);
  await page.getByRole("button", { name: "Ersten öffnen" }).click();
  await page.getByRole("dialog", { name: "Erster" }).waitFor();
  return page;
}

const focused = (page) => page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.textContent);
const backdrop = (page) =>
  page.locator(".workspace").evaluate((el) => ({ inert: el.inert, hidden: el.getAttribute("aria-hidden") }));

// Tab as WebKitGTK delivers it: Shift+Tab has the key "Unidentified" (X11's ISO_Left_Tab)
const webkitTab = (page, shiftKey) =>
  page.evaluate((shiftKey) => {
    const init = { key: shiftKey ? "Unidentified" : "Tab", code: "Tab", keyCode: 9, shiftKey, bubbles: true, cancelable: true };
    (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent("keydown", init));
  }, shiftKey);

describe("the dialog frame", () => {
  it("wraps Tab and Shift+Tab as WebKitGTK reports them; only the workspace is shut off, not the title bar", async () => {
    const page = await open();
    const titleBar = () => page.locator(".title-bar").evaluate((el) => ({ inert: el.inert, hidden: el.getAttribute("aria-hidden") }));
    assert.deepEqual(await titleBar(), { inert: false, hidden: null });
    assert.deepEqual(await backdrop(page), { inert: true, hidden: "true" });
    await page.getByRole("button", { name: "Schließen", exact: true }).focus();
    await webkitTab(page, true);
    assert.equal(await focused(page), "Zweiten öffnen", "Shift+Tab on the first wraps to the last");
    await webkitTab(page, false);
    assert.equal(await focused(page), "Schließen", "Tab on the last wraps to the first");
    // a focus that got outside, to the page or to the title bar, comes back in
    await page.evaluate(() => document.activeElement.blur());
    await webkitTab(page, true);
    assert.equal(await focused(page), "Zweiten öffnen");
    for (const [shift, back] of [[false, "Schließen"], [true, "Zweiten öffnen"]]) {
      await page.locator(".title-bar button").focus();
      await webkitTab(page, shift);
      assert.equal(await focused(page), back, `${shift ? "Shift+Tab" : "Tab"} from the title bar`);
    }
    await page.keyboard.press("Escape");
    assert.deepEqual(await titleBar(), { inert: false, hidden: null });
    assert.deepEqual(await backdrop(page), { inert: false, hidden: null });
    await page.close();
  });

  it("gives the focus back to the opener however it closes", async () => {
    const page = await open();
    const ways = {
      "the close button": () => page.getByRole("button", { name: "Schließen", exact: true }).click(),
      Escape: () => page.keyboard.press("Escape"),
      // a real press on the overlay's corner, whose default action would take the focus away
      "a press on the overlay": () => page.mouse.click(5, 300),
    };
    for (const [way, close] of Object.entries(ways)) {
      if (await page.getByRole("dialog").count() === 0) {
        await page.getByRole("button", { name: "Ersten öffnen" }).click();
        await page.getByRole("dialog", { name: "Erster" }).waitFor();
      }
      await close();
      assert.equal(await page.getByRole("dialog").count(), 0, way);
      assert.equal(await focused(page), "Ersten öffnen", way);
    }
    await page.close();
  });
});

describe("nested dialogs", () => {
  it("focus the first enabled field; only the topmost takes Escape; focus goes back step by step", async () => {
    const page = await open();
    assert.equal(await focused(page), "Feld", "the enabled field, not the disabled one before it");
    assert.equal(await page.locator(".modal-overlay").evaluate((el) => el.parentElement === document.body), true);
    await page.getByRole("button", { name: "Zweiten öffnen" }).click();
    const second = page.getByRole("dialog", { name: "Zweiter" });
    assert.equal(await second.getAttribute("class"), "modal modal-wide");
    assert.equal(await focused(page), "Schließen", "no field: the first focusable element");
    await page.keyboard.press("Tab");
    assert.equal(await focused(page), "Eigener Fokus");
    await page.keyboard.press("Tab");
    assert.equal(await focused(page), "Schließen", "Tab on the last wraps to the first");
    await page.keyboard.press("Shift+Tab");
    assert.equal(await focused(page), "Eigener Fokus", "Shift+Tab on the first wraps to the last");
    await page.keyboard.press("Escape");
    assert.equal(await second.count(), 0);
    assert.equal(await page.getByRole("dialog", { name: "Erster" }).count(), 1);
    assert.equal(await focused(page), "Zweiten öffnen");
    assert.deepEqual(await backdrop(page), { inert: true, hidden: "true" });
    await page.keyboard.press("Escape");
    assert.equal(await page.getByRole("dialog").count(), 0);
    assert.equal(await focused(page), "Ersten öffnen");
    assert.deepEqual(await backdrop(page), { inert: false, hidden: null });
    await page.close();
  });

  it("give the focus back to the opener also when a field of the dialog focused itself", async () => {
    const page = await open("?autofocus");
    await page.getByRole("button", { name: "Zweiten öffnen" }).click();
    await page.getByRole("dialog", { name: "Zweiter" }).waitFor();
    await page.keyboard.press("Escape");
    assert.equal(await focused(page), "Zweiten öffnen");
    await page.close();
  });

  it("leave the page behind usable whichever closes first, with its own aria-hidden back", async () => {
    for (const [order, query, restored] of [
      [["first", "second"], "", null],
      [["second", "first"], "", null],
      [["first", "second"], "?hidden=false", "false"],
    ]) {
      const page = await open(query);
      await page.getByRole("button", { name: "Zweiten öffnen" }).click();
      await page.evaluate((which) => window.__dialogs.close(which), order[0]);
      assert.deepEqual(await backdrop(page), { inert: true, hidden: "true" }, `${order} ${query}: one still open`);
      await page.evaluate((which) => window.__dialogs.close(which), order[1]);
      assert.deepEqual(await backdrop(page), { inert: false, hidden: restored }, `${order} ${query}`);
      await page.getByRole("button", { name: "Ersten öffnen" }).click();
      await page.getByRole("dialog", { name: "Erster" }).waitFor();
      await page.close();
    }
  });
});
