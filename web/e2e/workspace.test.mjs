import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { documentWith, instanceRecord, openLauncher, openWorkspace, saves, withDistBrowser } from "./harness.mjs";

const env = withDistBrowser();

async function openSettingsTab(app, name) {
  await app.page.getByRole("button", { name: `${name} öffnen` }).first().click();
  await app.page.getByRole("tab", { name: "Einstellungen" }).click();
  const field = app.page.getByRole("textbox", { name: "Instanzname ändern" });
  await field.focus();
  await field.press("End");
  return field;
}

describe("saving", () => {
  it("ten edits within 300 ms give one save, 350 ms after the last, of the last document", async () => {
    const app = await openWorkspace(env.browser, env.server.url, { instances: [instanceRecord({ name: "Welt" })] });
    const { page } = app;
    const field = await openSettingsTab(app, "Welt");
    for (const key of "0123456789") {
      await field.press(key);
      await page.clock.runFor(30);
    }
    await page.clock.runFor(350 - 30 - 1);
    assert.equal((await saves(app)).length, 0);
    await page.clock.runFor(1);
    await page.clock.runFor(0);
    const written = await saves(app);
    assert.equal(written.length, 1);
    assert.equal(written[0].instances[0].name, "Welt0123456789");
    await app.close();
  });

  it("a failed save shows its text; the retry really saves again and clears the line", async () => {
    const app = await openWorkspace(env.browser, env.server.url, {
      instances: [instanceRecord({ name: "Welt" })],
      replies: { save_state: { err: "Kein Platz auf dem Datenträger (os error 28)" } },
    });
    const { page } = app;
    const field = await openSettingsTab(app, "Welt");
    await field.press("X");
    await page.clock.runFor(360);
    const banner = page.locator(".error-banner");
    assert.equal(await banner.getByText(/^Speichern/).textContent(), "Speichern fehlgeschlagen: Kein Platz auf dem Datenträger (os error 28)");
    assert.equal(await field.inputValue(), "WeltX", "nothing typed is lost");
    await app.setReply("save_state", { ok: null });
    await banner.getByRole("button", { name: "Erneut versuchen" }).click();
    await page.clock.runFor(360);
    const written = await saves(app);
    assert.equal(written.length, 2);
    assert.equal(written[1].instances[0].name, "WeltX");
    assert.equal(await banner.count(), 0);
    await app.close();
  });

  it("takes no blank name, at most 48 characters, and the memory from the slider", async () => {
    const app = await openWorkspace(env.browser, env.server.url, { instances: [instanceRecord({ name: "Welt", memory: 4 })] });
    const { page } = app;
    const field = await openSettingsTab(app, "Welt");
    await field.fill("   ");
    await page.clock.runFor(400);
    assert.equal(await page.locator(".hero-content h1").textContent(), "Welt");
    assert.equal((await saves(app)).length, 0);
    await field.fill("");
    await field.pressSequentially("x".repeat(50));
    assert.equal(await field.inputValue(), "x".repeat(48));
    const slider = page.getByRole("slider", { name: "Arbeitsspeicher" });
    await slider.focus();
    for (let i = 0; i < 4; i++) await slider.press("ArrowRight");
    await page.clock.runFor(400);
    assert.equal(await page.locator(".hero-facts").innerText(), "Fabric\nMinecraft 26.3\n8 GB RAM");
    const last = (await saves(app)).at(-1);
    assert.equal(last.instances[0].memory, 8);
    assert.equal(last.instances[0].name, "x".repeat(48));
    await slider.press("End");
    assert.equal(await slider.inputValue(), "32");
    await app.close();
  });
});

describe("saving in the browser preview", () => {
  it("keeps the document in local storage, and saves at once when the page goes", async () => {
    const world = instanceRecord({ name: "Welt" });
    const app = await openLauncher(env.browser, env.server.url, { storage: documentWith([world]) });
    const { page } = app;
    await page.getByRole("button", { name: "Ohne Anmeldung ansehen" }).click();
    const field = await openSettingsTab(app, "Welt");
    await field.press("Z");
    await page.reload();
    const stored = JSON.parse(await page.evaluate(() => localStorage.getItem("lumo.state.v1")));
    assert.equal(stored.instances[0].name, "WeltZ");
    await app.close();
  });
});

describe("dialogs", () => {
  it("keep the focus inside, close on Escape and give the focus back to the opener", async () => {
    const app = await openWorkspace(env.browser, env.server.url);
    const { page } = app;
    const opener = page.getByRole("button", { name: /Über Kest/ });
    await opener.click();
    const dialog = page.getByRole("dialog", { name: "Ein neuer Raum für Minecraft." });
    await dialog.waitFor();
    const focused = () => page.evaluate(() => document.activeElement?.textContent?.trim() || document.activeElement?.getAttribute("aria-label"));
    assert.equal(await focused(), "Schließen", "no field: the first focusable element");
    assert.equal(await page.locator(".workspace").evaluate((el) => [el.inert, el.getAttribute("aria-hidden")].join()), "true,true");
    await page.keyboard.press("Shift+Tab");
    assert.equal(await focused(), "Alles klar");
    await page.keyboard.press("Tab");
    assert.equal(await focused(), "Schließen");
    await page.keyboard.press("Tab");
    assert.equal(await focused(), "Modrinth");
    await page.keyboard.press("Escape");
    assert.equal(await dialog.count(), 0);
    assert.equal(await focused(), "Über Kest0.4.4");
    assert.equal(await page.locator(".workspace").evaluate((el) => [el.inert, el.hasAttribute("aria-hidden")].join()), "false,false");
    await app.close();
  });

  it("close on a press on the overlay, not on a press that only ends there", async () => {
    const app = await openWorkspace(env.browser, env.server.url);
    const { page } = app;
    await page.getByRole("button", { name: /Über Kest/ }).click();
    const dialog = page.getByRole("dialog");
    const box = await dialog.boundingBox();
    await page.mouse.move(box.x + 20, box.y + 20);
    await page.mouse.down();
    await page.mouse.move(box.x - 60, box.y - 20);
    await page.mouse.up();
    assert.equal(await dialog.count(), 1);
    await page.mouse.click(box.x - 60, box.y - 20);
    assert.equal(await dialog.count(), 0);
    await app.close();
  });

  it("remove an instance from the list only, clear the discover target and show the library", async () => {
    const keep = instanceRecord({ name: "Bleibt" });
    const gone = instanceRecord({ name: "Geht" });
    const app = await openWorkspace(env.browser, env.server.url, { instances: [keep, gone] });
    const { page } = app;
    await page.getByRole("button", { name: "Geht öffnen" }).first().click();
    await page.getByRole("button", { name: "Mods entdecken" }).click();
    assert.equal(await page.getByRole("combobox", { name: "Zielinstanz" }).inputValue(), gone.id);
    await page.locator(".sidebar-instance-open", { hasText: "Geht" }).click();
    await page.getByRole("button", { name: "Weitere Instanzaktionen" }).click();
    await page.getByRole("menuitem", { name: "Instanz entfernen" }).click();
    const dialog = page.getByRole("dialog", { name: "Instanz aus der Liste entfernen?" });
    assert.match(await dialog.innerText(), /„Geht“ wird aus Kest entfernt\./);
    await dialog.getByRole("button", { name: "Entfernen" }).click();
    assert.equal(await page.locator(".main-content h1").textContent(), "Meine Instanzen");
    assert.equal(await page.locator(".toast").innerText(), "Instanz aus der Liste entfernt.");
    await page.clock.runFor(400);
    assert.deepEqual((await saves(app)).at(-1).instances.map((i) => i.name), ["Bleibt"]);
    await page.getByRole("navigation", { name: "Hauptnavigation" }).getByRole("button", { name: "Entdecken" }).click();
    assert.equal(await page.getByRole("combobox", { name: "Zielinstanz" }).inputValue(), "");
    await app.close();
  });
});

describe("title bar", () => {
  it("sends the window buttons through window_action and shows a failure as a notice", async () => {
    const app = await openWorkspace(env.browser, env.server.url);
    const { page } = app;
    await page.getByRole("button", { name: "Fenster minimieren" }).click();
    await page.getByRole("button", { name: "Fenster maximieren" }).click();
    await page.clock.runFor(10);
    assert.deepEqual((await app.calls("window_action")).map((c) => c.args.action), ["minimize", "maximize"]);
    await app.setReply("window_action", { err: "Unbekannte Fensteraktion." });
    await page.getByRole("button", { name: "Fenster maximieren" }).click();
    await page.clock.runFor(10);
    assert.equal(await page.locator(".toast").innerText(), "Unbekannte Fensteraktion.");
    // the bar and the brand are drag regions; presses on the brand reach the bar
    const marks = await page.evaluate(() => [...document.querySelectorAll("[data-kest-drag-region]")].map((e) => e.className));
    assert.deepEqual(marks, ["title-bar", "brand"]);
    assert.equal(await page.locator(".brand").evaluate((e) => getComputedStyle(e).pointerEvents), "none");
    await app.close();
  });

  it("shows only the brand and the Prism mode tag in the browser preview", async () => {
    // a stored document: the first-run wizard stays closed
    const app = await openLauncher(env.browser, env.server.url, { storage: documentWith() });
    const { page } = app;
    await page.getByRole("button", { name: "Ohne Anmeldung ansehen" }).click();
    await page.locator(".workspace").waitFor();
    assert.equal(await page.locator(".title-bar").innerText(), "KEST\nCLIENT\n0.4.4\nPRISM-MODUS");
    assert.equal(await page.locator(".app-shell").getAttribute("class"), "app-shell browser");
    await app.close();
  });
});
