// Sign-in, profile, wizard, settings and skin stage in chromium, against the recording stand-in of
// the shell's bridge (desktop mode) or without it (browser preview).
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, it } from "node:test";
import { chromium } from "playwright-core";
import { documentWith, focusOn, openLauncher, withDistBrowser } from "./harness.mjs";

// pictures for looking at the screens; kept out of the repository
const SHOTS = process.env.KEST_SHOTS ?? join(tmpdir(), "kest-shots");
mkdirSync(SHOTS, { recursive: true });

// a 64 x 64 skin: red shirt, blue trousers, dark hair
const SKIN = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAEAAAABABAMAAABYR2ztAAAAG1BMVEUAAADInXorHRT///8dXi4vPWawQT7o4tARERGWQTXvAAAAAXRSTlMAQObYZgAAAFRJREFUSMdjEAQCJSgAsRnQwQhRoIQEyFcgiASwKhB2FHbEq4CgCTRWEAoFaVgA/RWUA8HIVdABBagKBAXpqWAUjAJsAD0TjyoYOAWITIwj49JOAQBp2CsE/RoLLwAAAABJRU5ErkJggg==";
const ACCOUNT = { id: "3f1a", name: "Kest_Steve", skin: SKIN, skinModel: "default", authenticatedAt: 1_760_000_000 };
const PROFILE = { id: "0123456789abcdef0123456789abcdef", name: "Kest_Fan", skin: SKIN, skinModel: "slim" };

const shared = withDistBrowser();

describe("sign-in", () => {
  it("signs in through the browser page and shows the account in the profile panel", async () => {
    const app = await openLauncher(shared.browser, shared.server.url, {
      desktop: true,
      replies: {
        load_state: { ok: documentWith() },
        begin_microsoft_login: "hold",
        complete_microsoft_login: "hold",
      },
    });
    const { page } = app;
    await page.getByRole("button", { name: /Mit Microsoft anmelden/ }).click();
    await page.getByRole("button", { name: /Microsoft wird geöffnet/ }).waitFor();
    await app.release("begin_microsoft_login", { ok: { expiresIn: 600 } });
    await page.getByText("Melde dich im Microsoft-Fenster an.").waitFor();
    await page.screenshot({ path: join(SHOTS, "sign-in-waiting.png") });
    await app.release("complete_microsoft_login", { ok: ACCOUNT });
    await page.locator(".profile-panel").getByText("Kest_Steve").waitFor();
    await page.locator(".profile-panel").getByText("Microsoft verbunden").waitFor();
    assert.equal(await page.locator('.profile-panel canvas[aria-label="Gesicht deines Skins"]:not([hidden])').count(), 1);
    assert.deepEqual(
      (await app.calls()).filter((c) => /microsoft/.test(c.name)).map((c) => [c.name, c.args]),
      [["begin_microsoft_login", {}], ["complete_microsoft_login", {}]],
    );
    await page.screenshot({ path: join(SHOTS, "signed-in.png") });

    // signing out returns to the sign-in screen
    await page.getByRole("button", { name: "Profil anpassen" }).first().click();
    await page.getByText("Angemeldet als Kest_Steve.", { exact: false }).waitFor();
    await page.getByRole("button", { name: "Abmelden" }).click();
    await page.locator(".login-screen").waitFor();
    // the opener left with the workspace: the sign-in screen's heading takes the focus
    assert.equal(await focusOn(page, ".login-screen h1"), "Willkommen bei Kest.");
    assert.equal((await app.calls("sign_out")).length, 1);
    assert.deepEqual(app.errors, []);
    await app.close();
  });

  it("looks up a public skin in Prism mode and keeps it in the settings", async () => {
    const app = await openLauncher(shared.browser, shared.server.url, {
      desktop: true,
      replies: {
        load_state: { ok: documentWith() },
        lookup_public_profile: "hold",
      },
    });
    const { page } = app;
    await page.getByRole("button", { name: /Ohne Anmeldung ansehen/ }).click();
    await page.locator(".profile-panel").getByText("Ohne Anmeldung").waitFor();
    await page.getByRole("button", { name: "Profil anpassen" }).first().click();
    const field = page.getByLabel("Minecraft-Java-Spielername");
    const load = page.getByRole("button", { name: "Skin laden" });
    for (const name of ["ab", "kest-fan", "kest fan"]) {
      await field.fill(name);
      assert.equal(await load.isDisabled(), true, name);
    }
    await field.fill("  kest_fan ");
    await load.click();
    await app.release("lookup_public_profile", { err: "Dieser Minecraft-Java-Spielername wurde nicht gefunden." });
    await page.getByRole("alert").getByText("Dieser Minecraft-Java-Spielername wurde nicht gefunden.").waitFor();
    await load.click();
    await app.release("lookup_public_profile", { ok: PROFILE });
    await page.getByText("Öffentlicher Skin von Kest_Fan geladen.").waitFor();
    assert.equal(await field.inputValue(), "Kest_Fan");
    assert.deepEqual((await app.calls("lookup_public_profile")).map((c) => c.args), [{ name: "kest_fan" }, { name: "kest_fan" }]);
    await page.screenshot({ path: join(SHOTS, "public-skin.png") });
    await page.getByRole("button", { name: "Fertig" }).click();
    await page.locator(".profile-panel").getByText("Öffentliche Skin-Vorschau").waitFor();
    // saved with the settings
    await page.waitForFunction(() =>
      window.__standIn.calls.some((c) => c.name === "save_state" && JSON.parse(c.args.json).settings.publicProfile?.name === "Kest_Fan"),
    );
    assert.deepEqual(app.errors, []);
    await app.close();
  });
});

describe("start-up with a stored sign-in", () => {
  it("restores straight into the workspace and no longer offers the preview", async () => {
    const app = await openLauncher(shared.browser, shared.server.url, {
      desktop: true,
      replies: { load_state: { ok: documentWith() }, restore_account: { ok: ACCOUNT } },
    });
    const { page } = app;
    await page.locator(".profile-panel").getByText("Microsoft verbunden").waitFor();
    assert.equal(await page.locator(".login-screen").count(), 0);
    // signing out shows the sign-in screen without the preview until the next start
    await page.getByRole("button", { name: "Profil anpassen" }).first().click();
    await page.getByRole("button", { name: "Abmelden" }).click();
    await page.locator(".login-screen").waitFor();
    assert.equal(await page.getByText("Ohne Anmeldung ansehen").count(), 0);
    await app.close();
  });

  it("stays in Prism mode when the restore answers after \u201eOhne Anmeldung fortfahren\u201c", async () => {
    const app = await openLauncher(shared.browser, shared.server.url, {
      desktop: true,
      replies: { load_state: { ok: documentWith() }, restore_account: "hold" },
    });
    const { page } = app;
    await page.getByRole("button", { name: "Ohne Anmeldung fortfahren" }).click({ timeout: 5000 });
    await page.locator(".profile-panel").getByText("Ohne Anmeldung").waitFor();
    await app.release("restore_account", { ok: ACCOUNT });
    await page.waitForTimeout(300);
    assert.equal(await page.getByText("Microsoft verbunden").count(), 0);
    assert.equal(await page.getByText("PRISM-MODUS").count(), 1);
    await app.close();
  });

  it("shows a failed restore on the sign-in screen", async () => {
    const app = await openLauncher(shared.browser, shared.server.url, {
      desktop: true,
      replies: { load_state: { ok: documentWith() }, restore_account: { err: "Die gespeicherte Sitzung ist ungültig. Bitte erneut anmelden." } },
    });
    await app.page.getByRole("alert").getByText("Die gespeicherte Sitzung ist ungültig. Bitte erneut anmelden.").waitFor();
    await app.close();
  });
});

describe("first-run wizard", () => {
  it("shows on the first run only, ignores Escape and stores each choice at once", async () => {
    const app = await openLauncher(shared.browser, shared.server.url, { desktop: false });
    const { page } = app;
    const wizard = page.getByRole("dialog", { name: "Kest einrichten" });
    await wizard.waitFor();
    assert.equal(await wizard.getByRole("button", { name: /Glas/ }).getAttribute("aria-pressed"), "true");
    await page.screenshot({ path: join(SHOTS, "wizard.png") });
    await page.keyboard.press("Escape");
    assert.equal(await wizard.count(), 1);
    await wizard.getByRole("button", { name: /Transparent/ }).click();
    await page.waitForFunction(() => JSON.parse(localStorage.getItem("lumo.state.v1") ?? "{}").settings?.glass === 0);
    await wizard.getByRole("button", { name: /Weiter/ }).click();
    await wizard.getByLabel(/Discord-Spielanzeige/).uncheck();
    await page.waitForFunction(() => JSON.parse(localStorage.getItem("lumo.state.v1") ?? "{}").settings?.discordPresence === false);
    await wizard.getByRole("button", { name: /Kest öffnen/ }).click();
    assert.equal(await focusOn(page, ".login-screen h1"), "Willkommen bei Kest.");
    await page.waitForFunction(() => JSON.parse(localStorage.getItem("lumo.state.v1") ?? "{}").settings?.onboardingDone === true);
    await page.reload();
    await page.locator(".login-screen").waitFor();
    assert.equal(await page.getByRole("dialog", { name: "Kest einrichten" }).count(), 0);
    assert.deepEqual(app.errors, []);
    await app.close();
  });

  it("rings the heading it hands the focus to only after keyboard use", async () => {
    const ring = (page) => page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
    for (const [input, finish, expected] of [
      ["mouse", (wizard) => wizard.getByRole("button", { name: /Kest öffnen/ }).click(), "none"],
      ["keyboard", (wizard) => wizard.getByRole("button", { name: /Kest öffnen/ }).press("Enter"), "solid"],
    ]) {
      const app = await openLauncher(shared.browser, shared.server.url, { desktop: false });
      const wizard = app.page.getByRole("dialog", { name: "Kest einrichten" });
      await wizard.getByRole("button", { name: /Weiter/ }).click();
      await finish(wizard);
      assert.equal(await focusOn(app.page, ".login-screen h1"), "Willkommen bei Kest.", input);
      assert.equal(await ring(app.page), expected, input);
      await app.close();
    }
  });
});

describe("settings", () => {
  const openSettings = async (app) => {
    await app.page.getByRole("button", { name: /Ohne Anmeldung ansehen/ }).click();
    await app.page.getByRole("button", { name: "Einstellungen" }).click();
    await app.page.getByRole("tab", { name: "Discord & Updates" }).click();
  };

  it("shows the presence text of every status the back end reports", async () => {
    const app = await openLauncher(shared.browser, shared.server.url, {
      desktop: true,
      clock: true,
      replies: { load_state: { ok: documentWith([], { discordPresence: true }) }, discord_presence_status: { ok: "waiting" } },
    });
    const { page } = app;
    await page.clock.runFor(700);
    await openSettings(app);
    const status = page.locator(".setting-status");
    await status.getByText("Warte auf Discord Desktop – Aktivitätsanzeige muss erlaubt sein").waitFor();
    for (const [reply, text] of [
      [{ ok: "connected" }, "Mit Discord verbunden · Im Launcher"],
      [{ ok: "disabled" }, "Warte auf Discord Desktop"],
      [{ err: "Fehler" }, "Discord-Verbindung konnte nicht geprüft werden"],
    ]) {
      await app.setReply("discord_presence_status", reply);
      await page.clock.runFor(5000);
      await status.getByText(text, { exact: true }).waitFor();
    }
    await page.getByRole("switch", { name: "Discord-Spielanzeige" }).click();
    await status.getByText("Ausgeschaltet").waitFor();
    const sets = await app.calls("set_discord_presence");
    assert.deepEqual(sets.map((c) => c.args), [{ enabled: true }, { enabled: false }]);
    await page.screenshot({ path: join(SHOTS, "settings-connections.png") });
    assert.deepEqual(app.errors, []);
    await app.close();
  });
});

describe("setup again", () => {
  it("reopens the wizard at step 0 over the workspace from the settings", async () => {
    const app = await openLauncher(shared.browser, shared.server.url, { desktop: false, storage: documentWith() });
    const { page } = app;
    await page.getByRole("button", { name: /Ohne Anmeldung ansehen/ }).click();
    await page.getByRole("button", { name: "Einstellungen" }).click();
    await page.getByRole("button", { name: "Einrichtung öffnen" }).click();
    const wizard = page.getByRole("dialog", { name: "Kest einrichten" });
    await wizard.getByText("DEIN KEST · 1/2").waitFor();
    assert.equal(await page.locator(".workspace[inert]").count(), 1);
    await wizard.getByRole("button", { name: /Weiter/ }).click();
    await wizard.getByRole("button", { name: /Kest öffnen/ }).click();
    assert.equal(await wizard.count(), 0);
    assert.equal(await page.locator(".workspace[inert]").count(), 0);
    assert.equal(await focusOn(page, ".setting-row button.secondary"), "Einrichtung öffnen");
    await app.close();
  });
});

describe("skin stage", () => {
  it("draws the figure with WebGL and loads the viewer only when a stage shows", async () => {
    const app = await openLauncher(shared.browser, shared.server.url, {
      desktop: true,
      replies: { load_state: { ok: documentWith([], { publicProfile: PROFILE }) } },
    });
    const { page } = app;
    const scripts = [];
    page.on("request", (request) => request.url().endsWith(".js") && scripts.push(new URL(request.url()).pathname));
    await page.locator(".login-screen").waitFor();
    assert.equal(scripts.some((s) => /three\.module|skinViewer/.test(s)), false);
    await page.getByRole("button", { name: /Ohne Anmeldung ansehen/ }).click();
    const canvas = page.getByLabel("3D-Skin · links und rechts ziehen oder Pfeiltasten zum Drehen");
    await canvas.waitFor();
    await page.waitForTimeout(1500);
    assert.equal(await page.getByText("3D benötigt WebGL").count(), 0);
    assert.ok(scripts.some((s) => /three\.module-/.test(s)));
    await canvas.focus();
    await page.keyboard.press("ArrowLeft");
    await page.locator(".skin-stage").screenshot({ path: join(SHOTS, "skin-stage.png") });
    assert.deepEqual(app.errors, []);
    await app.close();
  });

  it("shows the fallback text without WebGL", async () => {
    const bare = await chromium.launch({
      executablePath: process.env.KEST_CHROMIUM ?? "/usr/bin/chromium",
      args: ["--no-sandbox", "--disable-webgl", "--disable-3d-apis"],
    });
    try {
      const app = await openLauncher(bare, shared.server.url, { desktop: true, replies: { load_state: { ok: documentWith() } } });
      await app.page.getByRole("button", { name: /Ohne Anmeldung ansehen/ }).click();
      await app.page.getByText("3D benötigt WebGL").waitFor();
      assert.equal(await app.page.locator(".skin-canvas").isHidden(), true);
      assert.equal(await app.page.locator(".profile-panel").getByText("Ohne Anmeldung").count(), 1);
      await app.page.locator(".profile-panel").screenshot({ path: join(SHOTS, "skin-fallback.png") });
      await app.close();
    } finally {
      await bare.close();
    }
  });
});
