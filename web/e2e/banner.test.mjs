// The banner page in chromium with the recording stand-in: the tiles drawn by the rules, the save
// order (save_state, then apply_banner_selection), the history, upload limits and the status line.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { describe, it } from "node:test";
import { documentWith, openLauncher, withDistBrowser } from "./harness.mjs";

const account = { id: "0123456789abcdef0123456789abcdef", name: "Spieler", skin: null, skinModel: "default", authenticatedAt: 1 };
const REVISION = "3d6f0c36-8c1e-4a57-9d89-8c0c2b1f7a10";

const shared = withDistBrowser();

async function bannerPage(settings = {}, replies = {}, options = {}) {
  const app = await openLauncher(shared.browser, shared.server.url, {
    desktop: true,
    ...options,
    replies: { load_state: { ok: documentWith([], settings) }, restore_account: { ok: account }, ...replies },
  });
  if (options.clock) await app.page.clock.runFor(700);
  await app.page.locator(".workspace").waitFor();
  await app.page.locator(".sidebar").getByRole("button", { name: "Banner" }).click();
  await app.page.locator(".banner-page").waitFor();
  return app;
}

const tile = (page, label) => page.locator(".banner-page .banner-choice", { hasText: label }).first();
// The RGBA of the tile's canvas at (x, y).
const pixelOf = (page, label, x, y) =>
  tile(page, label).locator("canvas").evaluate((canvas, [px, py]) => [...canvas.getContext("2d").getImageData(px, py, 1, 1).data], [x, y]);

const png = (width, height) => execFileSync("convert", ["-size", `${width}x${height}`, "xc:#336699", "png:-"]);

describe("banner page", () => {
  it("draws the five designs by their rules", async () => {
    const app = await bannerPage();
    const { page } = app;
    assert.deepEqual(await page.locator(".banner-page .banner-choice span").allInnerTexts(), ["Kein Cape", "Kest · Botanica", "Eis", "Aurora", "Abendrot"]);
    const expect = async (label, x, y, rgba) => assert.deepEqual(await pixelOf(page, label, x, y), rgba, `${label} at ${x},${y}`);
    await expect("Kein Cape", 0, 0, [16, 21, 30, 255]);
    await expect("Kein Cape", 160, 228, [100, 115, 135, 255]); // on the circle's top
    await expect("Eis", 160, 0, [214, 235, 255, 255]);
    await expect("Eis", 80, 0, [148, 197, 255, 255]);
    await expect("Eis", 160, 511, [214, 235, 255, 255]);
    await expect("Eis", 159, 511, [21, 38, 65, 255]);
    await expect("Aurora", 0, 0, [156, 121, 237, 255]);
    await expect("Aurora", 319, 511, [27, 104, 116, 255]);
    await expect("Abendrot", 5, 100, [192, 102, 99, 255]);
    await expect("Kest · Botanica", 147, 256, [244, 245, 246, 255]); // inside the mark
    // the canvas' own gradient may dither by a step
    const start = await pixelOf(page, "Kest · Botanica", 0, 0);
    assert.ok(start.every((v, i) => Math.abs(v - [24, 29, 37, 255][i]) <= 2), `Botanica at 0,0: ${start}`);
    assert.deepEqual(app.errors, []);
    await app.close();
  });

  it("saves the same preset twice as two revisions and one history entry, applying after each save", async () => {
    const app = await bannerPage();
    const { page } = app;
    await tile(page, "Eis").click();
    assert.equal(await tile(page, "Eis").getAttribute("aria-pressed"), "true");
    const save = page.getByRole("button", { name: "Cape speichern" });
    const revisions = [];
    for (let round = 0; round < 2; round++) {
      const before = (await app.calls()).length;
      await save.click();
      await page.getByRole("status").getByText("Cape gespeichert. Die Mod übernimmt es automatisch auf diesem PC.").waitFor();
      const calls = (await app.calls()).slice(before);
      const names = calls.map((c) => c.name).filter((n) => n === "save_state" || n === "apply_banner_selection");
      // the debounced save of the tile choice may land before or after; the apply comes once, after a save
      const apply = names.indexOf("apply_banner_selection");
      assert.ok(apply >= 1 && names.lastIndexOf("apply_banner_selection") === apply, names.join(", "));
      assert.ok(names.slice(0, apply).every((n) => n === "save_state"), names.join(", "));
      const applyCall = calls.findIndex((c) => c.name === "apply_banner_selection");
      const settings = JSON.parse(calls.slice(0, applyCall).filter((c) => c.name === "save_state").at(-1).args.json).settings;
      assert.equal(settings.banner.preset, "ice");
      assert.deepEqual(settings.bannerHistory.map((b) => b.preset), ["ice"]);
      assert.equal(settings.bannerHistory[0].revision, settings.banner.revision);
      revisions.push(settings.banner.revision);
    }
    assert.notEqual(revisions[0], revisions[1]);
    await page.getByText("Zuletzt benutzt").waitFor();
    assert.deepEqual(app.errors, []);
    await app.close();
  });

  it("shows a failed apply as the error", async () => {
    const app = await bannerPage({}, { apply_banner_selection: { err: "Unbekannte Prism-Instanz." } });
    await app.page.getByRole("button", { name: "Cape speichern" }).click();
    await app.page.getByRole("alert").getByText("Unbekannte Prism-Instanz.").waitFor();
    await app.close();
  });

  it("takes pictures up to 8192 pixels a side, PNG, JPEG or WebP up to 8 MiB, and nothing else", async () => {
    const app = await bannerPage();
    const { page } = app;
    const input = page.getByTestId("banner-upload");
    const alert = page.getByRole("alert");
    const refused = [
      [{ name: "a.gif", mimeType: "image/gif", buffer: Buffer.from("GIF89a") }, "Bitte PNG, JPG oder WebP bis 8 MB auswählen."],
      [{ name: "big.png", mimeType: "image/png", buffer: Buffer.alloc(8_388_609) }, "Bitte PNG, JPG oder WebP bis 8 MB auswählen."],
      [{ name: "wide.png", mimeType: "image/png", buffer: png(8193, 4) }, "Das Bild darf höchstens 8192 × 8192 Pixel haben."],
      [{ name: "high.png", mimeType: "image/png", buffer: png(4, 8193) }, "Das Bild darf höchstens 8192 × 8192 Pixel haben."],
    ];
    for (const [file, text] of refused) {
      await input.setInputFiles(file);
      await alert.getByText(text).waitFor();
      assert.equal(await page.locator(".banner-editor").count(), 0, file.name);
    }
    await input.setInputFiles({ name: "ok.png", mimeType: "image/png", buffer: png(8192, 4) });
    await page.getByRole("img", { name: "Cape-Bild verschieben und an den Ecken vergrößern" }).waitFor();
    assert.equal(await alert.count(), 0);
    await page.getByText("Ausschnitt").waitFor();
    await page.getByRole("button", { name: "90° drehen" }).waitFor();

    // saving the custom picture stores its pixels; a ready-made tile drops the picture
    await page.getByRole("button", { name: "Cape speichern" }).click();
    await page.getByRole("status").getByText("Cape gespeichert.", { exact: false }).waitFor();
    const saved = JSON.parse((await app.calls("save_state")).at(-1).args.json).settings.banner;
    assert.equal(saved.preset, "custom");
    assert.equal(saved.pixels.length, 655_360);
    await tile(page, "Aurora").click();
    assert.equal(await page.locator(".banner-editor").count(), 0);
    // the history's custom entry comes back as a picture filling the frame
    await page.locator(".banner-page .banner-choice", { hasText: "Eigenes Cape 1" }).click();
    await page.getByRole("button", { name: "Zurücksetzen" }).waitFor();
    await app.close();
  });

  it("removes a history entry after confirmation, keeping the worn banner", async () => {
    const ice = { preset: "ice", pixels: "", revision: REVISION };
    const aurora = { preset: "aurora", pixels: "", revision: "7a1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d" };
    const app = await bannerPage({ banner: ice, bannerHistory: [ice, aurora] });
    const { page } = app;
    const dialog = page.getByRole("dialog", { name: "Cape aus Verlauf entfernen?" });
    const ask = async () => {
      await page.getByRole("button", { name: "Cape 2 verwalten" }).click();
      await page.getByRole("menuitem", { name: "Aus Verlauf entfernen" }).click();
      await dialog.waitFor();
    };
    // declining keeps the history as it was
    for (const decline of [() => dialog.getByRole("button", { name: "Abbrechen" }).click(), () => page.keyboard.press("Escape")]) {
      await ask();
      await decline();
      await dialog.waitFor({ state: "detached" });
    }
    assert.equal(await page.locator(".banner-history-entry").count(), 2);
    assert.deepEqual(await app.calls("save_state"), []);
    await ask();
    await dialog.getByRole("button", { name: "Entfernen" }).click();
    await page.waitForFunction(() => window.__standIn.calls.some((c) => c.name === "save_state"));
    const settings = JSON.parse((await app.calls("save_state")).at(-1).args.json).settings;
    assert.deepEqual(settings.bannerHistory.map((b) => b.preset), ["ice"]);
    assert.equal(settings.banner.revision, REVISION);
    await app.close();
  });

  it("follows the mod's status for the saved revision every 2.5 s", async () => {
    const ice = { preset: "ice", pixels: "", revision: REVISION };
    const app = await bannerPage({ banner: ice, bannerHistory: [ice] }, { banner_status: { ok: { phase: "pending" } } }, { clock: true });
    const { page } = app;
    const line = page.locator(".banner-transfer");
    await line.getByText("Gespeichert · warte auf Kest Core Test 12 im Spiel").waitFor();
    const steps = [
      [{ ok: { modVersion: "0.3.0-test.12", phase: "applied", revision: REVISION } }, "Im Spiel übernommen · Online-Abgleich ausstehend"],
      [{ ok: { modVersion: "0.3.0-test.12", phase: "synced", revision: REVISION } }, "Im Spiel übernommen · online geteilt"],
      [{ ok: { modVersion: "0.3.0-test.12", phase: "synced", revision: "another" } }, "Gespeichert · warte auf Kest Core Test 12 im Spiel"],
      [{ err: "Datei überschreitet die erlaubte Größe." }, "Übernahme ins Spiel konnte noch nicht geprüft werden."],
    ];
    for (const [reply, text] of steps) {
      await app.setReply("banner_status", reply);
      await page.clock.runFor(2500);
      await line.getByText(text).waitFor();
    }
    await app.close();
  });
});
